// The scope window: a live strip chart of chip registers against time, fed by the status poll
// or by a capture that the main window runs on its request. Samples go into per-channel rings as
// they come; the chart takes what is new from the rings at most RedrawsPerSecond times a second.
// The poll's rings keep filling while a capture is on view. The window also lists the channels
// (shown or not, colour, value axis, scale factor), sets the two value axes, pauses the drawing,
// shows two cursors with the differences between them, the step response of a capture started
// by a Send, and exports the samples as CSV or the chart as PNG.
#pragma once

#include "tools/SampleRing.h"
#include "tools/ScopeChannels.h"
#include "tools/StepResponse.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class ScopeCursorItems;

class ScopeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RedrawsPerSecond = 30;
    static constexpr double PollSpanSeconds = 10; // the time the chart shows of the poll at first

    enum Source { SourcePoll, SourceCapture }; // the items of CbSource
    enum ChannelColumn { ColumnName, ColumnColour, ColumnAxis, ColumnScale };

    // owner: the main window; the scope is a window of its own that lives and dies with it. The
    // channels and the capture start as remembered.
    explicit ScopeWindow(QWidget *owner, const ScopeSettings &remembered = {});

    QCustomPlot *ScopePlot;
    QLabel *LblCursor;
    QCheckBox *CheckCursors;
    QLabel *LblCursors;             // the two cursors' read-out
    QTableWidget *ScopeChannelList; // object name "ScopeChannels": a row per channel
    QComboBox *CbAddChannel;
    QPushButton *BtnAddChannel;
    QCheckBox *CheckAutoscale;
    QDoubleSpinBox *EditRangeMin; // the left value axis
    QDoubleSpinBox *EditRangeMax;
    QDoubleSpinBox *EditRange2Min; // the right one
    QDoubleSpinBox *EditRange2Max;
    QComboBox *CbSource;
    QPushButton *BtnPause;
    QDoubleSpinBox *EditCaptureSeconds;
    QPushButton *BtnCapture;
    QPushButton *BtnStopCapture;
    QCheckBox *CheckCaptureOnSend;
    QCheckBox *CheckEverySend;
    QLabel *LblCaptureState;
    QComboBox *CbStepChannel;
    QDoubleSpinBox *EditStepBand;
    QLabel *LblStepTarget;
    QLabel *LblStepFigures;
    QPushButton *BtnExportCsv;
    QPushButton *BtnExportPng;

    const ScopeChannels &channels() const { return m_channels; }
    // The chart's graph of channel index.
    QCPGraph *graph(int channel) const { return m_graphs[size_t(channel)]; }
    // The value axis a channel's graph is drawn against.
    QCPAxis *valueAxis(int channel) const;
    ScopeCursorItems *cursors() const { return m_cursors; }

    // What a capture reads: the shown channels' addresses in channel order, for the set length.
    std::vector<uint8_t> captureAddresses() const;
    double captureLengthMs() const;
    // A Send of value to the register at addressByte went out: true when "Capture on Send" asks
    // for a capture of it, whose step is that value. Capture on Send is then disarmed, unless
    // "every Send" is ticked.
    bool captureOnSend(uint8_t addressByte, int32_t value);

    // A status-poll value of the register at address, with the time since the first poll value
    // the scope took; kept whichever source is on view.
    void pollSample(uint8_t address, uint32_t word);
    // A capture of captureAddresses() begins: its samples so far are dropped and it is shown.
    void captureStarted();
    // A captured value: channel indexes the addresses the capture read.
    void captureSample(int channel, double timeMs, int64_t value);
    void captureEnded(bool ok);

    // The step response figures of the capture on view, when it was started by a Send of a write
    // and the chosen channel was captured.
    std::optional<StepFigures> stepFigures() const;

    // The samples of the shown channels from the source on view, as ScopeCsv writes them, with
    // notes of the source, the alignment and the step response.
    QByteArray csv() const;

    // The channels and the capture, for the settings.
    ScopeSettings settings() const;

    void BtnAddChannelClick();
    void BtnPauseClick();
    void BtnCaptureClick();
    void BtnStopCaptureClick();
    void BtnExportCsvClick();
    void BtnExportPngClick();

signals:
    // Capture was clicked with channels shown: the main window runs the capture.
    void captureRequested();
    void stopRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A Send that started the capture on view.
    struct SentStep {
        uint8_t addressByte;
        int32_t value;
    };

    void buildControls();
    QWidget *buildSidePanel();
    void addChannelRow(int channel);
    void channelItemChanged(int row, int column);
    void channelCellDoubleClicked(int row, int column);
    void axisChosen(int channel, bool right);
    void showChannel(int channel);
    void sourceChanged();
    void autoscaleToggled(bool on);
    void rangeEdited();
    void valueRangeChanged();
    void showCursor(double timeMs);
    void showCursorPair();
    void refreshStepChannels();
    void showStep();

    // The samples that channel shows from the source on view, or none.
    const SampleRing *shownRing(int channel) const;
    // The capture's samples of the register at address, or none.
    const SampleRing *captureRing(uint8_t address) const;
    // Brings the graphs up to date with the rings and asks for a replot when anything changed.
    void redraw();
    void fillGraph(int channel, const SampleRing &ring, int from);
    void followNewest();
    void rescaleValues();
    void refreshLegend();
    void setCaptureRange();

    ScopeChannels m_channels;
    std::vector<QCPGraph *> m_graphs;
    std::array<int, 128> m_channelOf; // channel by register address, -1 for none
    ScopeCursorItems *m_cursors;
    QCPItemStraightLine *m_targetLine; // the value sent, on the step channel's axis

    std::vector<SampleRing> m_pollRings; // by channel
    QElapsedTimer m_pollClock;           // started by the first poll sample taken
    std::vector<uint8_t> m_captureAddresses;
    std::vector<SampleRing> m_captureRings; // by index in m_captureAddresses
    double m_captureMs = 0;                 // the length of the capture last started
    std::optional<SentStep> m_pendingStep;  // for the capture about to start
    std::optional<SentStep> m_step;         // of the capture on view

    std::vector<uint64_t> m_drawn; // by channel: the ring's appended() already in its graph
    std::vector<bool> m_stale;     // by channel: its graph is to be filled anew
    bool m_viewChanged = false;
    bool m_paused = false;
    bool m_updatingList = false;
    QTimer m_redrawTimer;
    QString m_folder;
};
