// The scope window: a live strip chart of chip registers against time, fed by the status poll
// or by a capture that the main window runs on its request. Samples go into per-channel rings as
// they come; the chart takes what is new from the rings at most RedrawsPerSecond times a second.
// The window also lists the channels (shown or not, colour, scale factor), sets the value axis,
// pauses the drawing and exports the samples as CSV or the chart as PNG.
#pragma once

#include "tools/SampleRing.h"
#include "tools/ScopeChannels.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QCPGraph;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ScopeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RedrawsPerSecond = 30;
    static constexpr double PollSpanSeconds = 10; // the time the chart shows of the poll at first

    enum Source { SourcePoll, SourceCapture }; // the items of CbSource

    // owner: the main window; the scope is a window of its own that lives and dies with it.
    explicit ScopeWindow(QWidget *owner);

    QCustomPlot *ScopePlot;
    QLabel *LblCursor;
    QTableWidget *ScopeChannelList; // object name "ScopeChannels": a row per channel
    QComboBox *CbAddChannel;
    QPushButton *BtnAddChannel;
    QCheckBox *CheckAutoscale;
    QDoubleSpinBox *EditRangeMin;
    QDoubleSpinBox *EditRangeMax;
    QComboBox *CbSource;
    QPushButton *BtnPause;
    QDoubleSpinBox *EditCaptureSeconds;
    QPushButton *BtnCapture;
    QPushButton *BtnStopCapture;
    QCheckBox *CheckCaptureOnSend;
    QLabel *LblCaptureState;
    QPushButton *BtnExportCsv;
    QPushButton *BtnExportPng;

    const ScopeChannels &channels() const { return m_channels; }
    // The chart's graph of channel index.
    QCPGraph *graph(int channel) const { return m_graphs[size_t(channel)]; }

    // What a capture reads: the shown channels' addresses in channel order, for the set length.
    std::vector<uint8_t> captureAddresses() const;
    double captureLengthMs() const;
    // "Capture on Send": the next Send is to start a capture; disarmed once it has.
    bool captureOnSendArmed() const;
    void disarmCaptureOnSend();

    // A status-poll value of the register at address; taken while the source is the poll, with
    // the time since the first poll value the scope took.
    void pollSample(uint8_t address, uint32_t word);
    // A capture of captureAddresses() begins: its samples so far are dropped and it is shown.
    void captureStarted();
    // A captured value: channel indexes the addresses the capture read.
    void captureSample(int channel, double timeMs, int64_t value);
    void captureEnded(bool ok);

    // The samples of the shown channels from the source on view, as ScopeCsv writes them.
    QByteArray csv() const;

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
    void buildControls();
    void addChannelRow(int channel);
    void channelItemChanged(int row, int column);
    void channelCellDoubleClicked(int row, int column);
    void showChannel(int channel);
    void sourceChanged();
    void autoscaleToggled(bool on);
    void rangeEdited();
    void valueRangeChanged();
    void showCursor(double timeMs);

    // The samples that channel shows from the source on view, or none.
    const SampleRing *shownRing(int channel) const;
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

    std::vector<SampleRing> m_pollRings; // by channel
    QElapsedTimer m_pollClock;           // started by the first poll sample taken
    std::vector<uint8_t> m_captureAddresses;
    std::vector<SampleRing> m_captureRings; // by index in m_captureAddresses
    double m_captureMs = 0;                 // the length of the capture last started

    std::vector<uint64_t> m_drawn; // by channel: the ring's appended() already in its graph
    std::vector<bool> m_stale;     // by channel: its graph is to be filled anew
    bool m_viewChanged = false;
    bool m_paused = false;
    bool m_updatingList = false;
    QTimer m_redrawTimer;
    QString m_folder;
};
