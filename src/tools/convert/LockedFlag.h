#pragma once

#include <mutex>

// A Boolean under its own lock: a job's cancel flag, a converter's failure flag.
class LockedFlag final {
public:
    bool value() const {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void set(bool value) {
        std::lock_guard lock(m_lock);
        m_value = value;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};
