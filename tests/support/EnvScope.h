#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quorvex::test {

// Sets (or, with nullptr, removes) an environment variable for one scope and puts the old
// state back afterwards.
class EnvScope {
public:
    EnvScope(const char* name, const char* value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        value ? (void)qputenv(name, value) : (void)qunsetenv(name);
    }
    ~EnvScope() { m_had ? (void)qputenv(m_name, m_old) : (void)qunsetenv(m_name); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace quorvex::test
