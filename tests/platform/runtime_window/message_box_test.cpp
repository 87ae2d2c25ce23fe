/*
 * Checks both paths of show_message_box. With a responder set, each request reaches it on the
 * application's thread, even from a worker. Without one, a real QMessageBox is shown
 * application-modal with no parent. The fixture starts the shared window runtime once and clears
 * the responder after each test, so the real-box test is not intercepted.
 */
#include "platform/runtime_window/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/platform/runtime_window/test_runtime.h"

using namespace runtime;

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_test_runtime(); }
    void TearDown() override { set_message_box_responder(nullptr); }
};

TEST_F(MessageBoxTest, MessageBoxesGoToTheResponderOnTheWindowsThread)
{
    std::vector<MessageBoxRequest> requests;
    std::vector<bool> on_window_thread;
    set_message_box_responder([&](MessageBoxRequest const& request) {
        requests.push_back(request);
        on_window_thread.push_back(QThread::currentThread() == qApp->thread());
        return IDOK;
    });
    EXPECT_EQ(show_message_box("bass.dll版本不对！", 0, Text("提示：")), IDOK);
    EXPECT_EQ(show_message_box("没有歌曲"), IDOK);

    std::atomic<bool> done = false; // polled by this thread while the worker runs
    std::thread worker([&] {
        show_message_box("初始化失败！", MB_OK | MB_ICONINFORMATION);
        done = true;
    });
    // The worker's request only reaches the responder while this thread dispatches messages, so
    // the test pumps until the worker is done and only then joins.
    pump_until([&] { return done.load(); }, std::chrono::seconds(5));
    worker.join();

    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "bass.dll版本不对！");
    EXPECT_EQ(requests[0].title, "提示：");
    EXPECT_EQ(requests[0].flags, 0);
    // An omitted title gives this default title, and flags pass through unchanged.
    EXPECT_EQ(requests[1].title, "信息：");
    EXPECT_EQ(requests[2].flags, MB_ICONINFORMATION);
    EXPECT_EQ(on_window_thread, std::vector<bool>({ true, true, true }));
}


TEST_F(MessageBoxTest, TheRealBoxIsModalWithoutOwnerAndShowsTheFlagsButtons)
{
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
        bool owned = true;
    };
    // Flags choose the icon and buttons. 0 shows OK alone with no icon; MB_YESNO | MB_ICONERROR
    // shows Yes and No with the critical icon, and pressing No returns IDNO.
    struct Case {
        int flags;
        std::optional<Text> title;
        QMessageBox::StandardButton press;
        int result;
        QString shown_title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } const cases[] = {
        { 0, std::nullopt, QMessageBox::Ok, IDOK, QString::fromUtf16(u"信息："), QMessageBox::NoIcon, QMessageBox::Ok },
        { MB_YESNO | MB_ICONERROR, Text("错误"), QMessageBox::No, IDNO, QString::fromUtf16(u"错误"),
            QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No },
    };
    for (auto const& c : cases) {
        Shown shown;
        // show_message_box blocks in the box's modal loop, so a timer queued beforehand inspects
        // the box and clicks the chosen button.
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = { box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->windowModality() == Qt::ApplicationModal, box->parentWidget() != nullptr };
            box->button(c.press)->click();
        });
        EXPECT_EQ(show_message_box("没有歌曲", c.flags, c.title), c.result);
        EXPECT_EQ(shown.title, c.shown_title);
        EXPECT_EQ(shown.text, QString::fromUtf16(u"没有歌曲"));
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_TRUE(shown.modal);
        EXPECT_FALSE(shown.owned);
    }
}

TEST_F(MessageBoxTest, CtrlCCopiesTheTitleAndTextOfTheBox)
{
    QString copied;
    QTimer::singleShot(20, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Ctrl+C puts the title, text and button label on the clipboard, each framed by dashed
        // rules.
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(box, &copy);
        copied = QGuiApplication::clipboard()->text();
        box->button(QMessageBox::Ok)->click();
    });
    show_message_box("匹配文本数量为0");
    QString const rule = QStringLiteral("---------------------------\n");
    EXPECT_EQ(copied, rule + QString::fromUtf16(u"信息：\n") + rule + QString::fromUtf16(u"匹配文本数量为0\n") + rule
            + QStringLiteral("OK\n") + rule);
}

}
