// The connection-help screen: texts per connection state, resolver rows, the tip, and the
// desktop's network settings tool.

#include "AppStateHarness.h"
#include "TestSupport.h"
#include "Views/Diagnostics/DiagnosticsModel.h"

#include <QCoro/QCoroTimer>

namespace {

// Drives a DiagnosticsModel over the harness's network state, with the resolver comparison
// replaced by a coroutine that returns the rows a test has put in `next`. The coroutine counts its
// calls in `runs`, which tells a fresh comparison from rows that were kept. A test fills `next`
// before it opens the panel or calls run(), then waits for isRunning() to fall before it reads the
// new rows. Row texts and the settings tool are checked through static functions, without a model.
DNSDiagnostic::ProviderResult result(const QString &name, std::optional<QString> ip, qint64 ms,
                                     std::optional<QString> error = {}) {
    return {QUuid::createUuid(), name, std::move(ip), std::move(error), ms};
}

struct Diagnostics : ::testing::Test {
    Diagnostics() {
        // Built in the body, once the members it uses exist. The callback holds `this`, so the
        // model must not outlive the fixture.
        model = std::make_unique<DiagnosticsModel>(*harness.state->network(), [this] { return answer(); });
    }
    QCoro::Task<QList<DNSDiagnostic::ProviderResult>> answer() {
        ++runs;
        // Copied before the suspension, so a test that changes `next` during a run affects only
        // later runs.
        QList<DNSDiagnostic::ProviderResult> out = next;
        // The pause keeps the run unfinished when toggle() or run() returns, which the checks of
        // isRunning() right after those calls rely on.
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
        co_return out;
    }
    StateHarness harness;
    QList<DNSDiagnostic::ProviderResult> next;
    int runs = 0;
    // Declared after the harness and so destroyed before it, since the model is built on the
    // harness's network state.
    std::unique_ptr<DiagnosticsModel> model;
};

} // namespace

TEST(DiagnosticsRows, DetailLines) {
    EXPECT_EQ(DiagnosticsModel::detailLine(result("Google", "1.2.3.4", 87)),
              QStringLiteral("حل شد در ۸۷ میلی‌ثانیه"));
    // Zero milliseconds still reads as resolved: the address decides, not the time.
    EXPECT_EQ(DiagnosticsModel::detailLine(result("Google", "1.2.3.4", 0)),
              QStringLiteral("حل شد در ۰ میلی‌ثانیه"));
    // With neither an address nor an error text the line falls back to a general word, and the 5
    // ms are not shown.
    EXPECT_EQ(DiagnosticsModel::detailLine(result("Google", std::nullopt, 5)), QStringLiteral("خطا"));
    EXPECT_EQ(DiagnosticsModel::detailLine(result("Google", std::nullopt, 5, QStringLiteral("زمان تمام شد"))),
              QStringLiteral("زمان تمام شد"));
}

TEST_F(Diagnostics, OfflineAndUnreachableTexts) {
    harness.path->report(false);
    ASSERT_TRUE(waitUntil([&] { return model->offline(); }));
    EXPECT_EQ(model->heroTitle(), QStringLiteral("اینترنت در دسترس نیست"));
    EXPECT_EQ(model->heroTone(), "warning");
    EXPECT_EQ(model->statusLines().size(), 1);
    harness.path->report(true); // the service at port 9 does not answer
    ASSERT_TRUE(waitUntil([&] { return !model->offline(); }));
    EXPECT_EQ(model->heroTitle(), QStringLiteral("اتصال به سرور برقرار نشد"));
    EXPECT_EQ(model->heroTone(), "danger");
    // Stops the test here if the second line is absent, because the next check indexes it.
    ASSERT_EQ(model->statusLines().size(), 2);
    EXPECT_EQ(model->statusLines()[1].toMap()["icon"].toString(), "exclamationmark.shield");
}

TEST_F(Diagnostics, TheFirstOpeningRunsTheComparisonAndLaterOnesKeepTheRows) {
    next = {result(QStringLiteral("سیستم"), std::nullopt, 6000, QStringLiteral("زمان تمام شد")),
            result("Shecan", "10.0.0.1", 87)};
    EXPECT_EQ(model->toggleTitle(), QStringLiteral("تشخیص خودکار DNS"));
    model->toggle();
    EXPECT_EQ(model->toggleTitle(), QStringLiteral("بستن تشخیص DNS"));
    EXPECT_EQ(model->toggleIcon(), "chevron.up");
    EXPECT_TRUE(model->isRunning());
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning(); }));
    const QVariantList rows = model->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].toMap()["ok"].toBool());
    EXPECT_EQ(rows[0].toMap()["badge"].toString(), QStringLiteral("ناموفق"));
    EXPECT_EQ(rows[1].toMap()["badge"].toString(), QStringLiteral("موفق"));
    EXPECT_TRUE(model->hasAnyWorking());
    // Closes and reopens the panel; `runs` staying at 1 shows that reopening started no second
    // comparison.
    model->toggle();
    model->toggle();
    EXPECT_EQ(runs, 1);
    // A repeated run keeps the old rows until the new ones arrive.
    next = {result("Shecan", std::nullopt, 6000)};
    model->run();
    EXPECT_TRUE(model->isRunning());
    EXPECT_EQ(model->rows().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning(); }));
    EXPECT_EQ(model->rows().size(), 1);
    EXPECT_FALSE(model->hasAnyWorking());
}

TEST(NetworkSettings, TheFirstInstalledToolWithItsFixedArguments) {
    auto only = [](const QStringList &installed) {
        return [installed](const QString &name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
    };
    // Both tools are installed here, and the first choice wins.
    auto gnome = DiagnosticsModel::networkSettingsLauncher(only({"gnome-control-center", "kcmshell6"}));
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->program, "/usr/bin/gnome-control-center");
    EXPECT_EQ(gnome->arguments, QStringList{"network"});
    auto kde = DiagnosticsModel::networkSettingsLauncher(only({"kcmshell6"}));
    ASSERT_TRUE(kde);
    EXPECT_EQ(kde->arguments, QStringList{"kcm_networkmanagement"});
    EXPECT_FALSE(DiagnosticsModel::networkSettingsLauncher(only({})));
}
