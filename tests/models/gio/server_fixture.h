#pragma once

#include <filesystem>
#include <memory>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/models/gio/mount_questions.h"
#include "app/models/gio/server_mounts.h"
#include "support/gvfs_session.h"

namespace corvane::test {

// One sshd per test and a ServerMounts with settings of its own; the host
// key question is answered with the choice `m_hostKeyChoice` (the first,
// "log in anyway", unless a test says otherwise), and every question and
// failure is kept for the test to read.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GvfsSession::current() == nullptr)
            GTEST_SKIP() << GvfsSession::skipReason();
        m_server = std::make_unique<SshServer>(*GvfsSession::current());
        if (!m_server->skipReason().empty())
            GTEST_SKIP() << m_server->skipReason();
        m_settings = std::make_unique<QSettings>(m_settingsDir.filePath("s.ini"), QSettings::IniFormat);
        m_mounts = std::make_unique<ServerMounts>(*m_settings);
        QObject::connect(m_mounts.get(), &ServerMounts::failed, [this](const QString& message) { m_failure = message; });
        QObject::connect(m_mounts.get(), &ServerMounts::questionsStarted, [this](MountQuestions* questions) {
            QObject::connect(questions, &MountQuestions::questionAsked,
                             [this, questions](const QString& message, const QStringList& choices) {
                                 m_questions << message;
                                 m_choices = choices;
                                 questions->answerChoice(m_hostKeyChoice);
                             });
        });
    }

    void TearDown() override
    {
        if (!m_mounts)
            return;
        for (const ConnectedServer& server : m_mounts->servers())
            m_mounts->unmount(server.uri);
        waitForGvfs([this] { return m_mounts->servers().empty(); }, 5000);
    }

    // Connects to `folder` on the test's server and returns its FUSE folder
    // (empty when the connection failed: m_failure says why).
    Path open(const std::filesystem::path& folder)
    {
        Path opened;
        QObject context;
        m_mounts->open(QString::fromStdString(m_server->uri(folder)), &context, [&](const Path& path) { opened = path; });
        waitForGvfs([&] { return !opened.empty() || !m_failure.isEmpty(); });
        return opened;
    }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<SshServer> m_server;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ServerMounts> m_mounts;
    QString m_failure;
    QStringList m_questions;
    QStringList m_choices;
    int m_hostKeyChoice = 0;
};

}  // namespace corvane::test
