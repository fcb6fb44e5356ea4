#pragma once

#include <string>
#include <unordered_set>

#include <QObject>
#include <QPointer>

#include "core/listing/file_item.h"

namespace corvane {

class WorkspaceModel;

// The items cut (Ctrl+X) and not yet pasted, for the item models that let
// views dim them. Follows the workspace's file clipboard: whatever replaces or
// clears it (a paste, another copy or cut, another program's files found at a
// paste) changes the marks. A lookup is a hash of the path, so a view may ask
// for every row it paints. UI thread only.
class CutMarks : public QObject {
    Q_OBJECT
public:
    explicit CutMarks(const WorkspaceModel* workspace, QObject* parent = nullptr);

    // Builds the record's location only while something is cut.
    bool contains(const FileItem& item) const;
    bool isEmpty() const { return m_cut.empty(); }

signals:
    // The set of marked items changed (not emitted while it stays empty).
    void changed();

private:
    void rebuild();

    QPointer<const WorkspaceModel> m_workspace;
    std::unordered_set<std::string> m_cut;  // the paths' bytes
};

}  // namespace corvane
