#pragma once

#include "model/PresetStore.h"
#include "platform/UserDefaults.h"

#include <QString>

// A fresh preset store over its own defaults file, installed as PresetStore::shared() while this lives.
class ScopedPresetStore final {
public:
    explicit ScopedPresetStore(const QString& defaultsFile)
        : m_defaults(defaultsFile)
        , m_store(m_defaults) {
        PresetStore::setShared(&m_store);
    }
    ~ScopedPresetStore() { PresetStore::setShared(nullptr); }
    ScopedPresetStore(const ScopedPresetStore&) = delete;
    ScopedPresetStore& operator=(const ScopedPresetStore&) = delete;

    PresetStore& get() { return m_store; }

private:
    UserDefaults m_defaults;
    PresetStore m_store;
};
