// Driving the main window as a user does: finding controls by name, clicking a tab, clicking a
// register in a page's radio group.
#pragma once

#include "app/Eval836Main.h"
#include "registers/ui/RegisterPage.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

template <typename T = QWidget>
T *findControl(const QWidget &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline void clickTab(TFormEval836Main &form, int index)
{
    QTabBar *bar = form.PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Shows the page if needed and clicks the register's radio button.
inline void clickRegister(TFormEval836Main &form, int page, int position)
{
    if (form.PageControl->currentIndex() != page)
        clickTab(form, page);
    RegisterPage *registers = form.RegisterPages[page];
    auto *group = registers->findChild<QGroupBox *>(QString::fromLatin1(registers->layout().radioGroup));
    QRadioButton *radio = group->findChildren<QRadioButton *>().at(position);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}
