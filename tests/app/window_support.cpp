// SPDX-License-Identifier: MIT
// Driving the adjustment window as a user does.
#include "window_support.h"

#include "bar.h"
#include "picture.h"
#include "slider.h"
#include "window.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace apptest {

// The result is meant to be held in a QPointer: the timer deletes itself after it has fired, which
// clears the pointer, and the caller's later delete then does nothing. If it never fired, that
// delete stops it.
QTimer* whenModalOpens(std::function<void(QWidget*)> step, QWidget* after)
{
    // Armed right before the call that opens the modal widget, a zero timer
    // first fires inside that widget's own event loop.
    auto* timer = new QTimer(qApp);
    timer->setSingleShot(true);
    // The timer is also the connection's context object, so deleting it drops the step, which may
    // refer to locals of a caller that has returned.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step), after] {
        // A plain delete here would destroy this lambda and its captured step while they are still
        // running; deleteLater waits until control is back in the event loop.
        timer->deleteLater();
        QWidget* modal = QApplication::activeModalWidget();
        // When nothing new has opened, the active modal widget is still the dialog that was
        // already up, and the step must not take that one for the new arrival.
        if (modal != nullptr && modal != after)
            step(modal);
    });
    timer->start(0);
    return timer;
}

QImage onScreen(QWidget* widget)
{
    QApplication::processEvents();
    // grabWindow counts its offsets from the window's corner, so the widget's own origin is mapped
    // there first.
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void answerFileDialog(QWidget* modal, Answer answer, const std::string& path, DialogReport& report)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Even an unexpected modal widget has to be closed, or its event loop would keep the click
    // that opened it from returning. The report then still says that no file dialog opened.
    if (dialog == nullptr) {
        modal->close();
        return;
    }
    report.opened = true;
    report.title = dialog->windowTitle();
    // Offscreen does not activate a new dialog by itself, and keys typed into
    // an inactive file box go astray through its completer.
    dialog->activateWindow();
    // A failure here is recorded without leaving, so the dialog still gets its answer and closes.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (box == nullptr) {
        ADD_FAILURE() << "the dialog has no file box";
        dialog->reject();
        return;
    }
    box->setFocus();
    const QString typed = QString::fromStdString(path);
    switch (answer) {
    case Answer::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    case Answer::Type:
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);
        return;
    case Answer::MissingFolder: {
        // Armed before Enter is sent, because the warning runs its own event loop inside that key
        // click.
        const QPointer<QTimer> warning = whenModalOpens(
            [&report](QWidget* next) {
                if (auto* message = qobject_cast<QMessageBox*>(next)) {
                    report.warned = true;
                    message->accept();
                }
            },
            dialog);
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);   // returns once the warning has been answered
        // Without a warning the timer is still pending and holds a reference to the report, so it
        // must not outlive this call.
        delete warning.data();
        // Read before Escape, which closes the dialog.
        report.stayedOpen = dialog->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    }
}

// Both counts are taken before the window is built, so whatever buildWindow creates is part of the
// leak check and of bitmapsAlive().
AppWindowTest::AppWindowTest()
    : m_liveAtStart(gdi::liveObjectCount()), m_bitmapsAtStart(gdi::liveObjectCount(gdi::OBJ_BITMAP))
{
    app::buildWindow(m_v);
    // Counts every run of a change action and then runs it as MAIN made it.
    for (kit::TSlider* slider : sliders()) {
        // The old action is copied into the lambda before the assignment replaces it. Calling
        // slider->bChange from inside instead would make the wrapper call itself without end.
        slider->bChange = [this, action = slider->bChange](int value) {
            ++m_changes;
            action(value);
        };
    }
}

AppWindowTest::~AppWindowTest()
{
    delete m_v.oWnd;
    gdi::DeleteObject(m_v.hBmpOrg);
    EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart) << "objects the tool left alive";
}

void AppWindowTest::SetUp()
{
    // A fatal failure in SetUp keeps the test body from running, so no test drives a window that
    // is not active.
    ASSERT_TRUE(m_dir.isValid());
    m_v.oWnd->show();
    m_v.oWnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_v.oWnd));
}

DialogReport AppWindowTest::useFile(Answer answer, const std::string& path, const std::function<void()>& whileOpen)
{
    DialogReport report;
    const QPointer<QTimer> watcher = whenModalOpens([&](QWidget* modal) {
        if (whileOpen)
            whileOpen();
        answerFileDialog(modal, answer, path, report);
    });
    // The click returns once the dialog has closed, so the locals that the watcher holds by
    // reference are alive while it runs.
    QTest::mouseClick(m_v.oBar->buttons().at(0), Qt::LeftButton, {}, QPoint(20, 20));
    delete watcher.data();   // still waiting when no dialog came
    return report;
}

std::string AppWindowTest::file(const std::string& name) const
{
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

void AppWindowTest::writeBmp(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    // A failed write marks the test as failed but leaves just this helper; the calling test goes
    // on.
    ASSERT_TRUE(writeFile(file(name), bytes)) << name;
}

// pos() is relative to the slider's parent, so this is a point in the window as long as the slider
// sits directly in it.
QPoint AppWindowTest::onSlider(const kit::TSlider* slider, int x) { return slider->pos() + QPoint(x, 15); }

void AppWindowTest::press(const kit::TSlider* slider, int x)
{
    QTest::mousePress(m_v.oWnd->windowHandle(), Qt::LeftButton, {}, onSlider(slider, x));
}

void AppWindowTest::moveTo(QPoint inWindow) { QTest::mouseMove(m_v.oWnd->windowHandle(), inWindow); }

void AppWindowTest::releaseAt(QPoint inWindow)
{
    QTest::mouseRelease(m_v.oWnd->windowHandle(), Qt::LeftButton, {}, inWindow);
}

void AppWindowTest::drag(kit::TSlider* slider, int x)
{
    // Read before the press, since the thumb moves during the drag. With the thumb at 40 and x at
    // 100, the mouse passes 70 and then 100.
    const int from = slider->thumbPos();
    press(slider, from);
    moveTo(onSlider(slider, (from + x) / 2));
    moveTo(onSlider(slider, x));
    releaseAt(onSlider(slider, x));
}

void AppWindowTest::click(kit::TSlider* slider, int x)
{
    press(slider, x);
    releaseAt(onSlider(slider, x));
}

void AppWindowTest::keys(kit::TSlider* slider, int key, int times)
{
    // The key events go to the window, which hands them to whichever widget has the focus.
    slider->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(m_v.oWnd->windowHandle(), static_cast<Qt::Key>(key));
}

void AppWindowTest::scrollPicture(QPoint to)
{
    // A scroll bar clamps the value to its range, so scrollPosition() can differ from the point
    // asked for.
    m_v.oBmp->horizontalScrollBar()->setValue(to.x());
    m_v.oBmp->verticalScrollBar()->setValue(to.y());
}

QPoint AppWindowTest::scrollPosition() const
{
    return {m_v.oBmp->horizontalScrollBar()->value(), m_v.oBmp->verticalScrollBar()->value()};
}

gdi::Pixels AppWindowTest::shown() const { return gdi::readPixels(m_v.oBmp->hBitmap); }

gdi::Pixels AppWindowTest::untouched() const { return gdi::readPixels(m_v.hBmpOrg); }

std::vector<std::uint32_t> AppWindowTest::expectedNow() const
{
    return filtered(untouched().rgb, m_v.nSat, m_v.nLig, m_v.nHue);
}

std::size_t AppWindowTest::bitmapsAlive() const
{
    // With 3 bitmaps at the start and 5 now, this gives 2. The count is unsigned, so dropping
    // below the start would wrap to a huge number.
    return gdi::liveObjectCount(gdi::OBJ_BITMAP) - m_bitmapsAtStart;
}

}   // namespace apptest
