#pragma once

#include "app/ServiceWiring.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QString>

// Fresh settings over their own defaults file, installed as AppSettings::shared() while this lives and
// connected to the services that act on them, as the application connects its own.
class ScopedTestSettings final {
public:
    explicit ScopedTestSettings(const QString& defaultsFile)
        : m_defaults(defaultsFile)
        , m_settings(m_defaults) {
        AppSettings::setShared(&m_settings);
        ServiceWiring::connectSettings(m_settings);
    }
    ~ScopedTestSettings() { AppSettings::setShared(nullptr); }
    ScopedTestSettings(const ScopedTestSettings&) = delete;
    ScopedTestSettings& operator=(const ScopedTestSettings&) = delete;

    AppSettings& get() { return m_settings; }

private:
    UserDefaults m_defaults;
    AppSettings m_settings;
};
