#include "platform/SecretStore.h"

std::optional<QString> MemorySecretBackend::read(const QString& service, const QString& account)
{
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

bool MemorySecretBackend::write(const QString& service, const QString& account, const QString& secret)
{
    m_items[{service, account}] = secret;
    return true;
}

bool MemorySecretBackend::remove(const QString& service, const QString& account)
{
    return m_items.erase({service, account}) != 0;
}

SecretStore& SecretStore::shared()
{
    static SecretStore store;
    return store;
}

void SecretStore::setBackend(std::unique_ptr<SecretBackend> backend)
{
    shared().m_backend = std::move(backend);
}

SecretBackend& SecretStore::backend() const
{
    if (!m_backend)
        const_cast<SecretStore*>(this)->m_backend = std::make_unique<MemorySecretBackend>();
    return *m_backend;
}

std::optional<QString> SecretStore::read(const QString& service, const QString& account)
{
    return backend().read(service, account);
}

bool SecretStore::write(const QString& service, const QString& account, const QString& secret)
{
    return backend().write(service, account, secret);
}

bool SecretStore::remove(const QString& service, const QString& account)
{
    return backend().remove(service, account);
}

bool SecretStore::isPersistent() const
{
    return backend().isPersistent();
}
