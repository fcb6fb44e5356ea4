#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/listing/file_item.h"

class QSettings;

namespace corvane {

class MountQuestions;

// A server GVfs has mounted: its name, its root URI and the root's FUSE folder.
struct ConnectedServer {
    QString name;
    QString uri;
    Path folder;  // empty while not yet known, or without GVfs's FUSE service
    bool operator==(const ConnectedServer&) const = default;
};

// Servers through GVfs: connecting (mounting an sftp, smb, dav, davs or ftp
// URI), the servers now connected, unmounting, and the recently used
// addresses (kept in the settings under "recentServers", newest first).
// UI thread only; every GIO call is asynchronous, and what could wait on
// D-Bus (a URI's FUSE path) runs on the background pool.
class ServerMounts : public QObject {
    Q_OBJECT
public:
    explicit ServerMounts(QSettings& defaults, QObject* parent = nullptr);
    ~ServerMounts() override;

    // Whether GVfs runs and handles server URIs; without it connecting fails
    // with a message naming what is missing.
    static bool gvfsAvailable();

    const std::vector<ConnectedServer>& servers() const { return m_servers; }
    const QStringList& recentServers() const { return m_recent; }
    void forgetRecent(const QString& uri);

    // Mounts `uri` when needed and hands its FUSE folder to `opened`, on the
    // UI thread, while `context` lives. Questions come through
    // questionsStarted; a failure through failed, with a message naming the
    // address and the reason.
    void open(const QString& uri, QObject* context, std::function<void(const Path&)> opened);
    // One request naming several addresses (the command line, another
    // program's request): the first `limit` different ones connect, as
    // open() would, and the rest are named in a message. The request's
    // failures and what it left out come as one failed message, once every
    // connection it started has ended.
    void openAll(const QStringList& uris, int limit, QObject* context, std::function<void(const Path&)> opened);
    void unmount(const QString& uri);

    static constexpr int recentLimit = 10;

signals:
    void serversChanged();
    void recentServersChanged();
    // A mount or unmount began; answer its questions through `questions`,
    // which lives until the operation ends.
    void questionsStarted(corvane::MountQuestions* questions);
    void failed(const QString& message);

private:
    struct Native;
    struct Batch;
    // One address of a request: its batch and its place in the request.
    struct Part {
        std::shared_ptr<Batch> batch;
        int position = 0;
    };
    void refresh();
    void remember(const QString& uri);
    void connectTo(const QString& uri, QObject* context, std::function<void(const Path&)> opened,
                   Part part);
    void resolve(const QString& uri, void* file, MountQuestions* questions, QObject* context,
                 std::function<void(const Path&)> opened, Part part);
    // One address of a request has ended, with the message of its failure
    // if it failed; the last one reports the request.
    void settle(const Part& part, const std::optional<QString>& failure);

    QSettings& m_defaults;
    Native* m_native;
    std::vector<ConnectedServer> m_servers;
    QStringList m_recent;
    std::uint64_t m_refreshGeneration = 0;
};

}  // namespace corvane
