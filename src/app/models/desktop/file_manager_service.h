#pragma once

#include <vector>

#include <QObject>
#include <QStringList>

#include "core/listing/file_item.h"

namespace corvane {

// The org.freedesktop.FileManager1 service on the session bus while Corvane
// runs, so other applications' "show in folder" opens Corvane. The name is
// taken only when no other program owns it, never by replacement. UI thread.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerService(QObject* parent = nullptr);
    ~FileManagerService() override;

    // Exports the object and asks for the name; false when the bus is absent
    // or another program owns the name.
    bool registerOnSessionBus();
    bool isRegistered() const { return m_registered; }
    // This process's registered service, if any: our own "Show in File
    // Manager" is answered here instead of calling ourselves over the bus.
    static FileManagerService* registered();

    // The requests as local paths; URIs that are not local files are dropped.
    static std::vector<Path> localPaths(const QStringList& uris);

public slots:
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString& startupId);
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId);
    Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString& startupId);

signals:
    void foldersRequested(const std::vector<Path>& folders);
    void itemsRequested(const std::vector<Path>& items);
    void itemPropertiesRequested(const std::vector<Path>& items);
    // Addresses on servers (sftp://, smb://...), to connect to before they
    // open; `items` when they were asked for as items to show selected.
    void serversRequested(const QStringList& uris, bool items);

private:
    bool m_registered = false;
};

}  // namespace corvane
