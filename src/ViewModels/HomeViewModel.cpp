/*
 * Loads the home page in three steps and shows results as they come: the slides, then applications
 * and games from one answer, then featured items, articles and news asked for together.
 * `loadAsync` keeps each list in a member and copies it as rows to the model QML reads. Nothing
 * holds back a second load; an older one stops at its next ticket check. Failures of the first two
 * steps are gathered for the error decided at the end, while those of the last step just leave
 * their lists empty.
 */
#include "ViewModels/HomeViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::connectionFailedText;
using ViewModelSupport::Outcome;

namespace {
// For a failure that is no APIError.
const QString unknownFailureText = QStringLiteral("خطای ناشناخته رخ داد.");
} // namespace

HomeViewModel::HomeViewModel(QObject *parent)
    : HomeViewModel(APIClient::shared(), parent) {}

HomeViewModel::HomeViewModel(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_api(client)
    , m_content(client)
    , m_slidesModel(new RecordListModel(RecordVariants::keys<SliderItem>(), this))
    , m_featuredModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_appsModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_gamesModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_articlesModel(new RecordListModel(RecordVariants::keys<ContentArticle>(), this))
    , m_newsModel(new RecordListModel(RecordVariants::keys<ContentArticle>(), this)) {}

QCoro::Task<void> HomeViewModel::loadAsync() {
    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    const CancelToken token = ticket.token;
    QPointer<HomeViewModel> self(this);
    setIsLoading(true);
    setError(QString());
    QStringList failures;
    bool cancelled = false;

    QCoro::Task<Outcome<QList<SliderItem>>> sliderTask =
        ViewModelSupport::call(m_api, &SoftwareAPI::slider, token);
    Outcome<QList<SliderItem>> slider = co_await sliderTask;
    // `self` is tested first because `m_requests` goes with the object. An overtaken load leaves
    // `isLoading` alone, as the newer load has set it and clears it when it ends.
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    if (slider.ok()) {
        setSlides(std::move(*slider.value));
    } else if (slider.isCancelled() || token.isCancelled()) {
        // A cancelled call is no failure: the slides stay, and the flag skips the error decision
        // at the end.
        cancelled = true;
    } else {
        failures << slider.text(unknownFailureText);
        // Emptied because the check at the end reads `m_slides`: slides from an earlier load would
        // hide this failure.
        setSlides({});
    }

    QCoro::Task<Outcome<HomeResponse>> homeTask = ViewModelSupport::call(m_api, &SoftwareAPI::home, token);
    Outcome<HomeResponse> home = co_await homeTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    if (home.ok()) {
        setApps(home.value->applications ? home.value->applications->newItems : QList<SoftwareItem>{});
        setGames(home.value->games ? home.value->games->newItems : QList<SoftwareItem>{});
    } else if (home.isCancelled() || token.isCancelled()) {
        cancelled = true;
    } else {
        failures << home.text(unknownFailureText);
        setApps({});
        setGames({});
    }

    using Items = Outcome<PaginatedCollection<SoftwareItem>>;
    using Readings = Outcome<PaginatedCollection<ContentArticle>>;
    // QCoro tasks start on creation, so these three calls overlap. Results are still applied in
    // the order awaited: news that arrives first waits for the other two.
    QCoro::Task<Items> featuredTask = ViewModelSupport::call(m_api, &SoftwareAPI::featured, 1, token);
    QCoro::Task<Readings> articlesTask = ViewModelSupport::call(m_content, &ContentAPI::articles, 1, token);
    QCoro::Task<Readings> newsTask = ViewModelSupport::call(m_content, &ContentAPI::news, 1, token);
    Items featured = co_await featuredTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    m_featured = featured.ok() ? featured.value->data : QList<SoftwareItem>{};
    m_featuredModel->setRows(RecordVariants::toMaps(m_featured));
    Readings articles = co_await articlesTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    m_articles = articles.ok() ? articles.value->data : QList<ContentArticle>{};
    m_articlesModel->setRows(RecordVariants::toMaps(m_articles));
    Readings news = co_await newsTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    m_news = news.ok() ? news.value->data : QList<ContentArticle>{};
    m_newsModel->setRows(RecordVariants::toMaps(m_news));

    // If the slider fails but 4 applications came, the gathered text is dropped and no error
    // shows. If both calls fail, their texts are joined by a line break. If both answer with empty
    // lists, `failures` is empty and the connection text is used.
    if (!cancelled) {
        if (m_slides.isEmpty() && m_apps.isEmpty() && m_games.isEmpty())
            setError(failures.isEmpty() ? connectionFailedText : failures.join(u'\n'));
        else
            setError(QString());
    }
    setIsLoading(false);
}

void HomeViewModel::load() {
    QCoro::Task<void> task = loadAsync();
    Q_UNUSED(task);
}

void HomeViewModel::cancel() {
    m_requests.cancel();
}

void HomeViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void HomeViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}

// The rows are made from the member, since the argument has been moved from by then.
void HomeViewModel::setSlides(QList<SliderItem> slides) {
    m_slides = std::move(slides);
    m_slidesModel->setRows(RecordVariants::toMaps(m_slides));
}

void HomeViewModel::setApps(QList<SoftwareItem> apps) {
    m_apps = std::move(apps);
    m_appsModel->setRows(RecordVariants::toMaps(m_apps));
}

void HomeViewModel::setGames(QList<SoftwareItem> games) {
    m_games = std::move(games);
    m_gamesModel->setRows(RecordVariants::toMaps(m_games));
}
