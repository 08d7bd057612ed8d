// Paging that grows with the list: the cost of one more page, early and late, for the apps list
// paged to 10,000 items (20 a page) and for a search paged to 1,000 hits (10 a page, grouped by
// the search overlay). The answers come from an in-process service that builds each page at
// once, so what is timed is the screen models' own work on the main thread (decoding included,
// which runs on a worker): a linear paging costs the same per page at the end as at the start.
//   cmake --build build/release --target reveziz_bench_paging -j2 && build/release/bench/reveziz_bench_paging

#include "Networking/APIClient.h"
#include "Services/AppState.h"
#include "Services/SearchService.h"
#include "ViewModels/AppListViewModel.h"
#include "Views/Search/SearchOverlay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QJsonObject item(int n) {
    return QJsonObject{{"id", n},
                       {"post_type", "apps"},
                       {"title", QStringLiteral("Item %1").arg(n)},
                       {"slug", QStringLiteral("item-%1").arg(n)},
                       {"logo", QStringLiteral("https://example.invalid/%1.png").arg(n)},
                       {"content", "An item of the catalogue"},
                       {"updated_at", "2026-01-01T00:00:00Z"},
                       {"file_size", "12 MB"}};
}

// The catalogue's list route, every page built on the spot.
class PagedClient final : public APIClientProtocol {
public:
    int perPage = 20;
    int lastPage = 500;
    QCoro::Task<RawResponse> sendRaw(APIRequest request) override {
        RawResponse response;
        response.status = 200;
        if (request.path.startsWith(QLatin1String("categories"))) {
            response.body = R"({"data": []})";
            co_return response;
        }
        const int page = request.query.value(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
        QJsonArray data;
        for (int i = (page - 1) * perPage + 1; i <= page * perPage; ++i)
            data.append(item(i));
        const QJsonObject meta{{"current_page", page},
                               {"last_page", lastPage},
                               {"per_page", perPage},
                               {"total", lastPage * perPage}};
        response.body =
            QJsonDocument(QJsonObject{{"data", data}, {"meta", meta}}).toJson(QJsonDocument::Compact);
        co_return response;
    }
    QCoro::Task<void> bootstrapCSRF() override { co_return; }
};

// A search with `pages` pages of ten hits, apps, games and readings mixed.
class PagedSearch final : public SearchServicing {
public:
    int pages = 100;
    QCoro::Task<SearchPage> search(QString keyword, int page) override {
        SearchPage answer;
        answer.keyword = keyword;
        answer.page = page;
        static const char *types[] = {"apps", "games", "articles"};
        for (int i = (page - 1) * 10 + 1; i <= page * 10; ++i) {
            SearchResult hit;
            hit.title = QStringLiteral("Hit %1").arg(i);
            hit.slug = QStringLiteral("hit-%1").arg(i);
            hit.postType = QString::fromLatin1(types[i % 3]);
            answer.items.append(hit);
        }
        answer.hasMore = page < pages;
        co_return answer;
    }
    void invalidate() override {}
};

struct Figures {
    double early = 0; // median ms of main-thread time per page over the first tenth
    double late = 0;  // the same over the last tenth
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Figures figures(const std::vector<double> &perPage) {
    const size_t tenth = std::max<size_t>(1, perPage.size() / 10);
    return {median({perPage.begin(), perPage.begin() + tenth}),
            median({perPage.end() - tenth, perPage.end()})};
}

Figures appsList() {
    PagedClient client;
    AppListViewModel vm(ContentType::apps, client);
    vm.load();
    spinUntil([&] { return !vm.isLoading() && vm.itemCount() > 0; });
    std::vector<double> perPage;
    while (vm.hasMore()) {
        const int before = vm.itemCount();
        const double cpu0 = threadCpuMs();
        vm.loadMoreIfNeeded(before, QStringLiteral("item-%1").arg(before));
        if (!spinUntil([&] { return vm.itemCount() > before && !vm.isLoadingMore(); }))
            break;
        perPage.push_back(threadCpuMs() - cpu0);
    }
    std::printf("apps list: %d items in %zu further pages\n", vm.itemCount(), perPage.size());
    return figures(perPage);
}

Figures search() {
    AppState::Dependencies deps;
    deps.startInstalledChecks = false;
    AppState state(std::move(deps));
    PagedSearch service;
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/bench.conf"));
    SearchOverlay overlay(state, service, defaults, Workspace::system());
    SearchViewModel *vm = overlay.vm();
    vm->setQuery(QStringLiteral("hit"));
    spinUntil([&] { return vm->results().size() == 10; });
    std::vector<double> perPage;
    while (vm->hasMore()) {
        const qsizetype before = vm->results().size();
        const double cpu0 = threadCpuMs();
        vm->loadMoreIfNeeded(vm->results().last().id());
        if (!spinUntil([&] { return vm->results().size() > before && !vm->isLoadingMore(); }))
            break;
        perPage.push_back(threadCpuMs() - cpu0);
    }
    std::printf("search: %lld hits in %zu further pages, %d rows in the overlay's list\n",
                qint64(vm->results().size()), perPage.size(), overlay.rowList()->count());
    return figures(perPage);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    const Figures list = appsList();
    std::printf("  main-thread time per page: %.2f ms at the start, %.2f ms at 10,000 items\n", list.early,
                list.late);
    const Figures hits = search();
    std::printf("  main-thread time per page: %.2f ms at the start, %.2f ms at 1,000 hits\n", hits.early,
                hits.late);
    return 0;
}
