/*
 * Fetches the stable update feed, picks a release from it and reports either that release or an
 * error by signal. resolveLatestStableRelease() checks the feed address and starts the fetch; the
 * received bytes go through finishWithFeed() to releaseFromFeed(), while fetch failures are turned
 * into an Error. The parser delegate holds the state of one item at a time and decides on it at
 * the item's end tag. Errors found before the fetch starts are sent through a zero timer, so their
 * signal comes after the call has returned.
 */
#include "settings_ui/StableReleaseResolver.h"

#include <QTimer>
#include <QXmlStreamReader>

namespace {
// Malformed or relative text gives an empty QUrl, which is itself invalid, so callers need to test
// only isValid().
QUrl parsedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    return url;
}
} // namespace

QString StableReleaseResolver::Error::description() const {
    switch (kind) {
    case ErrorKind::missingFeedURL:
        return QStringLiteral("The stable update feed is missing from this build.");
    case ErrorKind::invalidFeedURL:
        return QStringLiteral("The stable update feed URL is invalid.");
    case ErrorKind::badResponse:
        return QStringLiteral("The stable update feed returned HTTP %1.").arg(statusCode);
    case ErrorKind::malformedAppcast:
        return QStringLiteral("The stable update feed could not be parsed.");
    case ErrorKind::missingStableDownload:
        return QStringLiteral("No stable download was found in the update feed.");
    case ErrorKind::insecureStableDownload:
        return QStringLiteral("No stable download in the update feed has an https address.");
    case ErrorKind::couldNotOpenDownload:
        return QStringLiteral("The stable download could not be opened.");
    case ErrorKind::other:
        return message;
    }
    return message;
}

bool StableAppcastParserDelegate::parse(const QByteArray& data, QString* error) {
    QXmlStreamReader xml(data);
    // Names are matched as written, prefix included.
    xml.setNamespaceProcessing(false);
    // A syntax error also makes atEnd() true, so the loop stops there and hasError() tells the two
    // endings apart. A release found before the error stays in firstStableRelease although parse()
    // returns false, so the result must be checked first.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = xml.qualifiedName().toString();
            bool hasURL = false;
            QUrl url;
            if (name == QLatin1StringView("enclosure")) {
                for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                    if (attribute.qualifiedName() == QLatin1StringView("url")) {
                        url = parsedURL(attribute.value().toString().trimmed());
                        // An address that does not parse counts as no address at all, so it cannot
                        // replace a usable one seen earlier in the item.
                        hasURL = url.isValid();
                    }
                }
            }
            elementStarted(name, url, hasURL);
            break;
        }
        case QXmlStreamReader::Characters:
            // CDATA sections are not character data of the element.
            if (!xml.isCDATA())
                foundCharacters(xml.text().toString());
            break;
        case QXmlStreamReader::EndElement:
            elementEnded(xml.qualifiedName().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("The update feed is not well-formed XML: %1 (line %2, column %3).")
                         .arg(xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber());
        return false;
    }
    return true;
}

void StableAppcastParserDelegate::elementStarted(const QString& name, const QUrl& enclosureURL,
                                                 bool hasEnclosureURL) {
    // Text is dropped at every start and end tag, so an end tag sees only the characters since the
    // tag before it: "1.<b/>2" would leave "2".
    currentElementText.clear();
    // Once a release is kept, no later item is entered. Document order decides, not a comparison
    // of version numbers, so the feed must list its newest item first.
    if (name == QLatin1StringView("item") && !firstStableRelease) {
        isParsingFirstItem = true;
        currentVersion.reset();
        currentDownloadURL.reset();
        return;
    }
    if (isParsingFirstItem && name == QLatin1StringView("enclosure") && hasEnclosureURL)
        currentDownloadURL = enclosureURL;
}

void StableAppcastParserDelegate::foundCharacters(const QString& text) {
    if (isParsingFirstItem)
        currentElementText += text;
}

void StableAppcastParserDelegate::elementEnded(const QString& name) {
    if (!isParsingFirstItem)
        return;
    // Either spelling sets the version, and the last non-blank one in the item wins; a blank
    // element leaves an earlier version in place.
    if (name == prefixedShortVersionName || name == shortVersionName) {
        const QString version = currentElementText.trimmed();
        if (!version.isEmpty())
            currentVersion = version;
    }
    if (name == QLatin1StringView("item")) {
        // An item that lacks a part or is refused leaves firstStableRelease empty, so the next
        // "item" tag starts afresh. With 3.0 lacking an enclosure and 2.9 complete, 2.9 is kept.
        if (currentVersion && currentDownloadURL) {
            const StableReleaseInfo release{*currentVersion, *currentDownloadURL};
            if (!acceptsRelease || acceptsRelease(release))
                firstStableRelease = release;
        }
        isParsingFirstItem = false;
    }
    currentElementText.clear();
}

StableReleaseResolver::StableReleaseResolver(const AppInfo& info, QObject* parent)
    : QObject(parent)
    , m_info(info)
    , m_fetch(new FeedFetch(this)) {
    connect(m_fetch, &FeedFetch::succeeded, this, &StableReleaseResolver::finishWithFeed);
    connect(m_fetch, &FeedFetch::failed, this,
            [this](FeedFetch::Failure failure, int status, const QString& message) {
                Error error;
                // The kind starts as `other`, so the cases that set only a message are described
                // by that text. A refused redirect is reported as an invalid feed address.
                switch (failure) {
                case FeedFetch::Failure::httpStatus:
                    error.kind = ErrorKind::badResponse;
                    error.statusCode = status;
                    break;
                case FeedFetch::Failure::transport:
                    error.message = message;
                    break;
                case FeedFetch::Failure::timedOut:
                    error.message = QStringLiteral("The stable update feed did not answer in time.");
                    break;
                case FeedFetch::Failure::tooLarge:
                    error.message = QStringLiteral("The stable update feed is too large.");
                    break;
                case FeedFetch::Failure::redirectRefused:
                    error.kind = ErrorKind::invalidFeedURL;
                    break;
                }
                Q_EMIT failed(error);
            });
}

// m_pending keeps isResolving() true until the timer fires, so a second request in between is
// ignored and one failure is signalled once. The timer is bound to this object and does not fire
// after its destruction.
void StableReleaseResolver::failLater(Error error) {
    m_pending = true;
    QTimer::singleShot(0, this, [this, error] {
        // Cleared before the signal, so a slot may start a new resolution straight away.
        m_pending = false;
        Q_EMIT failed(error);
    });
}

void StableReleaseResolver::resolveLatestStableRelease() {
    // A call during a running resolution is dropped; the signal of the running one answers both.
    if (isResolving())
        return;
    const std::optional<QString> address = m_info.feedURL();
    if (!address) {
        failLater({ErrorKind::missingFeedURL});
        return;
    }
    // Only https (or loopback http in tests) is read; anything else counts as an invalid address.
    const QUrl url = parsedURL(*address);
    if (!url.isValid() || !FeedFetch::isAllowedURL(url)) {
        failLater({ErrorKind::invalidFeedURL});
        return;
    }
    m_fetch->start(url);
}

// Needs no resolver instance. `error` may be null and is written only when nothing is returned.
std::optional<StableReleaseInfo> StableReleaseResolver::releaseFromFeed(const QByteArray& data,
                                                                        Error* error) {
    StableAppcastParserDelegate parser;
    // The download is opened in the browser: the same https rule as the feed.
    bool refused = false;
    parser.acceptsRelease = [&refused](const StableReleaseInfo& release) {
        if (FeedFetch::isAllowedURL(release.downloadURL))
            return true;
        // RemoveUserInfo keeps a user name or password in the address out of the log.
        qInfo("Stable release %s passed over: its download %s is not an https address",
              qUtf8Printable(release.displayVersion),
              qUtf8Printable(release.downloadURL.toDisplayString(QUrl::RemoveUserInfo)));
        // Remembered only to choose the error below: it matters when no later item is accepted,
        // and is ignored once one is.
        refused = true;
        return false;
    };
    QString parseError;
    // Tested before the release, so a feed that breaks off after a good item still fails as a
    // whole.
    if (!parser.parse(data, &parseError)) {
        if (error)
            *error = parseError.isEmpty() ? Error{ErrorKind::malformedAppcast}
                                          : Error{ErrorKind::other, 0, parseError};
        return std::nullopt;
    }
    if (!parser.firstStableRelease) {
        if (error)
            *error = {refused ? ErrorKind::insecureStableDownload : ErrorKind::missingStableDownload};
        return std::nullopt;
    }
    return parser.firstStableRelease;
}

void StableReleaseResolver::finishWithFeed(const QByteArray& data) {
    Error error;
    if (const auto release = releaseFromFeed(data, &error))
        Q_EMIT resolved(*release);
    else
        Q_EMIT failed(error);
}
