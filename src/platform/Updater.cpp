/*
 * Runs update checks one at a time: it picks a feed address, fetches it, parses the RSS items and
 * compares the highest version with the running one. A refused address, a failed fetch or an
 * unreadable feed ends in an error report, while a parsed feed ends in a found or not-found
 * report. Every ending passes through endCheck(), which clears the checking state and, in
 * automatic mode, books the next check. The same FeedFetch object serves all checks, and at most
 * one scheduled call is remembered in m_automaticCall.
 */
#include "platform/Updater.h"

#include "platform/FeedFetch.h"

#include <QTimer>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

QVersionNumber versionNumber(const QString& text) {
    // Normalizing drops trailing zeros, without which QVersionNumber ranks 1.2 below 1.2.0. Text
    // after the leading numbers is ignored, so "1.2b3" becomes 1.2.
    return QVersionNumber::fromString(text.trimmed()).normalized();
}

bool isVersion(const QString& text) {
    qsizetype suffix = 0;
    const QString trimmed = text.trimmed();
    // At least one leading number is required: "2.0b1" passes, "beta" does not. This keeps out
    // texts that would compare as an empty version.
    return !QVersionNumber::fromString(trimmed, &suffix).segments().isEmpty() && suffix > 0;
}

bool isSparkle(const QXmlStreamReader& xml, QLatin1StringView name) {
    // Compares the namespace address, not the prefix, so a feed may bind any prefix to it.
    return xml.namespaceUri() == sparkleNamespace && xml.name() == name;
}

bool isPlain(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.namespaceUri().isEmpty() && xml.name() == name;
}

QString elementText(QXmlStreamReader& xml) {
    // Including child elements keeps the text of notes that contain inline markup; by default a
    // child element would be a parse error. The reader ends on the element's end tag, as the loop
    // in readItem() needs.
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// Reads one item, the reader standing on its start tag; leaves it on the end tag.
AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    QString enclosureVersion;
    QString enclosureShortVersion;
    // Stops at the item's own end tag or on an error. Each branch must therefore consume its
    // element completely, or the next call would descend into it.
    while (xml.readNextStartElement()) {
        if (isSparkle(xml, QLatin1StringView("version"))) {
            item.version = elementText(xml);
        } else if (isSparkle(xml, QLatin1StringView("shortVersionString"))) {
            item.shortVersion = elementText(xml);
        } else if (isPlain(xml, QLatin1StringView("description"))) {
            item.releaseNotes = elementText(xml);
        } else if (isPlain(xml, QLatin1StringView("enclosure"))) {
            const auto attributes = xml.attributes();
            const QUrl url(attributes.value(QLatin1StringView("url")).toString().trimmed(), QUrl::StrictMode);
            // Only an absolute address is kept; an item left without one is dropped later by
            // parseAppcast().
            if (url.isValid() && !url.isRelative())
                item.downloadURL = url;
            enclosureVersion =
                attributes.value(sparkleNamespace, QLatin1StringView("version")).toString().trimmed();
            enclosureShortVersion =
                attributes.value(sparkleNamespace, QLatin1StringView("shortVersionString"))
                    .toString()
                    .trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Elements take precedence over enclosure attributes, and the short version is the last
    // resort. An item whose only version is the short one "2.1" on its enclosure gets "2.1" as
    // shortVersion and then as version too, so it can still be compared.
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.shortVersion.isEmpty())
        item.shortVersion = enclosureShortVersion;
    if (item.version.isEmpty())
        item.version = item.shortVersion;
    return item;
}
} // namespace

std::optional<QList<AppcastItem>> parseAppcast(const QByteArray& data, QString* error) {
    QXmlStreamReader xml(data);
    QList<AppcastItem> items;
    bool sawRss = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The first start element is the root, so any other root ends the parse here, before an
        // item is looked at.
        if (!sawRss) {
            if (!isPlain(xml, QLatin1StringView("rss"))) {
                if (error)
                    *error = QStringLiteral("the document is not an RSS feed");
                return std::nullopt;
            }
            sawRss = true;
            continue;
        }
        if (!isPlain(xml, QLatin1StringView("item")))
            continue;
        // readItem() consumes the item up to its end tag, so the next readNext() moves on to what
        // follows it.
        AppcastItem item = readItem(xml);
        if (isVersion(item.version) && item.downloadURL.isValid())
            items.append(std::move(item));
    }
    // The loop also ends on a parse error, so that is checked afterwards. Items collected before
    // the error are discarded with the rest: a truncated feed yields no partial list.
    if (xml.hasError() || !sawRss) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("the document is empty");
        return std::nullopt;
    }
    return items;
}

int compareVersions(const QString& a, const QString& b) {
    return QVersionNumber::compare(versionNumber(a), versionNumber(b));
}

Updater::Updater(const AppInfo& info, QObject* parent)
    : QObject(parent)
    , m_currentText(info.version())
    , m_infoFeed(info.feedURL()) {
    // Registers the type so that updateFound can also be delivered through queued connections.
    qRegisterMetaType<AppcastItem>();
}

Updater::~Updater() {
    if (m_fetch)
        m_fetch->abort();
    // A test may have replaced the shared scheduler (and destroyed ours) meanwhile.
    if (m_scheduler == &Scheduler::shared())
        m_scheduler->cancel(m_automaticCall);
}

void Updater::setFeedAddressProvider(std::function<std::optional<QString>()> provider) {
    m_feedProvider = std::move(provider);
}

std::optional<QString> Updater::feedAddress() const {
    if (m_feedProvider) {
        // An empty string from the provider still counts as its answer and is later refused as an
        // invalid URL; only nullopt falls back to the information file.
        if (auto chosen = m_feedProvider())
            return chosen;
    }
    return m_infoFeed;
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (on == m_automatic)
        return;
    m_automatic = on;
    if (on) {
        // With a check already running nothing is scheduled here: endCheck() sees m_automatic and
        // books the next one. Switching off cancels the scheduled call but leaves a running check
        // to finish.
        if (!isChecking())
            scheduleAutomaticCheck(0);
    } else if (m_automaticCall && m_scheduler == &Scheduler::shared()) {
        m_scheduler->cancel(m_automaticCall);
        m_automaticCall = 0;
    }
    Q_EMIT automaticallyChecksForUpdatesChanged(on);
}

void Updater::scheduleAutomaticCheck(int delayMs) {
    m_scheduler = &Scheduler::shared();
    if (m_automaticCall)
        m_scheduler->cancel(m_automaticCall);
    // The identifier is cleared first because the call has now fired. The state is tested again
    // since a user's check may have begun during the delay; that check's endCheck() then books the
    // next call.
    m_automaticCall = m_scheduler->after(delayMs, this, [this] {
        m_automaticCall = 0;
        if (m_automatic && !isChecking())
            startCheck(false);
    });
}

void Updater::checkForUpdates() {
    if (isChecking())
        return;
    startCheck(true);
}

bool Updater::isAllowedFeedURL(const QUrl& url) {
    return FeedFetch::isAllowedURL(url);
}

void Updater::startCheck(bool userInitiated) {
    m_userInitiated = userInitiated;

    QString refusal;
    const std::optional<QString> address = feedAddress();
    const QUrl url(address.value_or(QString()), QUrl::StrictMode);
    // A missing address is tested first; it was turned into an empty URL above and would otherwise
    // be reported as invalid.
    if (!address)
        refusal = tr("The update feed is missing from this build.");
    else if (!url.isValid() || url.isRelative())
        refusal = tr("The update feed URL is invalid.");
    else if (!isAllowedFeedURL(url))
        refusal = tr("The update feed must be read over https.");
    if (!refusal.isEmpty()) {
        // The report waits for the next turn of the event loop so that it arrives after the caller
        // has returned. Until then the flag keeps isChecking() true, which stops a second check
        // from starting.
        m_pendingReport = true;
        QTimer::singleShot(0, this, [this, refusal] { finishWithError(refusal); });
        return;
    }

    // Made for the first check: the network stack has no other use in this program.
    if (!m_fetch) {
        m_fetch = new FeedFetch(this);
        // Connected once, when the object is made; connecting at each check would multiply the
        // reports.
        connect(m_fetch, &FeedFetch::succeeded, this, &Updater::finishWithFeed);
        connect(m_fetch, &FeedFetch::failed, this,
                [this](FeedFetch::Failure failure, int status, const QString& message) {
                    switch (failure) {
                    case FeedFetch::Failure::httpStatus:
                        finishWithError(tr("The update feed returned HTTP %1.").arg(status));
                        return;
                    case FeedFetch::Failure::transport:
                        finishWithError(message);
                        return;
                    case FeedFetch::Failure::timedOut:
                        finishWithError(tr("The update feed did not answer in time."));
                        return;
                    case FeedFetch::Failure::tooLarge:
                        finishWithError(tr("The update feed is too large."));
                        return;
                    case FeedFetch::Failure::redirectRefused:
                        finishWithError(tr("The update feed redirected to an address that is not https."));
                        return;
                    }
                });
    }
    // Applied before each start, so changed limits take effect at the next check.
    m_fetch->setTimeoutMs(m_timeoutMs);
    m_fetch->setMaximumSize(m_maximumFeedSize);
    m_fetch->setUserAgent(QStringLiteral("Brimvale/%1").arg(m_currentText));
    m_fetch->start(url);
}

void Updater::endCheck() {
    if (m_fetch)
        m_fetch->abort();
    m_pendingReport = false;
    // The interval counts from the end of a check, and a check the user asked for also pushes the
    // next automatic one back.
    if (m_automatic)
        scheduleAutomaticCheck(automaticCheckIntervalMs);
}

void Updater::finishWithError(const QString& message) {
    const bool userInitiated = m_userInitiated;
    endCheck();
    Q_EMIT updateAborted(message, userInitiated);
}

void Updater::finishWithFeed(const QByteArray& data) {
    QString error;
    const auto items = parseAppcast(data, &error);
    if (!items) {
        finishWithError(tr("The update feed could not be parsed: %1").arg(error));
        return;
    }
    const AppcastItem* newest = nullptr;
    for (const AppcastItem& item : *items) {
        // Document order does not matter, except that the earlier of equal versions stays: "1.2.0"
        // after "1.2" does not replace it. The pointer refers into items, which lives until the
        // signal has been emitted.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    const bool userInitiated = m_userInitiated;
    // The check is closed before the signal goes out, so a slot that starts another check does not
    // have its new state cleared afterwards.
    endCheck();
    // Components compare as numbers, so 1.10 is newer than 1.9. An equal or older version, or a
    // feed without usable items, means no update.
    if (newest && compareVersions(newest->version, m_currentText) > 0)
        Q_EMIT updateFound(*newest, userInitiated);
    else
        Q_EMIT noUpdateFound(userInitiated);
}

bool Updater::isChecking() const {
    return (m_fetch && m_fetch->isRunning()) || m_pendingReport;
}
