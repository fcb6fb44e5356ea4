#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "core/support/work_pool.h"

namespace corvane::test {

// Lets a test running as the superuser meet permissions like a user: drops
// the capabilities that override file permissions from this thread, the
// threads it starts and the work pool's threads (capabilities are per
// thread) while the object lives.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
        if (m_dropped) {
            std::memcpy(m_lowered, lowered, sizeof lowered);
            WorkPool::shared().setThreadSetup([this] { setCapabilities(m_lowered); });
        }
    }
    ~WithoutPermissionOverride()
    {
        if (!m_dropped)
            return;
        setCapabilities(m_saved);
        WorkPool::shared().setThreadSetup([this] { setCapabilities(m_saved); });
        WorkPool::shared().setThreadSetup({});
    }
    bool active() const { return m_active; }

private:
    void setCapabilities(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header = m_header;
        ::syscall(SYS_capset, &header, data);
    }

    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    __user_cap_data_struct m_lowered[2]{};
    bool m_dropped = false;
    bool m_active = false;
};

}  // namespace corvane::test
