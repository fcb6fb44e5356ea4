#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::bench {

using Args = std::vector<std::string>;

// Each command gets the arguments after its name and returns the exit status.
int listCommand(const Args& args);
int escapeCommand(const Args& args);
int copyCommand(const Args& args);
int trashCommand(const Args& args);
int compressCommand(const Args& args);
int extractCommand(const Args& args);
int walkCommand(const Args& args);
int searchCommand(const Args& args);
int rankCommand(const Args& args);
int queueCommand(const Args& args);
int pauseCommand(const Args& args);

// Buffered raw-byte output to stdout.
class Out {
public:
    Out() { m_buffer.reserve(1 << 16); }
    ~Out() { flush(); }
    Out& operator<<(std::string_view s)
    {
        m_buffer.append(s);
        if (m_buffer.size() >= (1 << 16))
            flush();
        return *this;
    }
    Out& operator<<(char c)
    {
        m_buffer.push_back(c);
        return *this;
    }
    void flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

int fail(std::string_view message);  // prints to stderr, returns 1

}  // namespace corvane::bench
