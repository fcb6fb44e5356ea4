#pragma once

#include <functional>
#include <optional>
#include <system_error>

#include <QObject>
#include <QString>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

namespace corvane {

// The read, write and execute bits of one item for its owner, its group and
// others, as the info sheet edits them. Each change is applied at once, off
// the UI thread, one change after the other in the order asked; a refusal
// puts back the bits the item really has and reports the item and the reason.
// UI thread only.
class PermissionEditor : public QObject {
    Q_OBJECT
public:
    enum class Who { owner, group, others };
    enum class Access { read, write, execute };
    // Sets the item's mode; throws filesystem_error when refused. Any thread.
    using Applier = std::function<void(const Path& url, int mode)>;
    static void applyWithChmod(const Path& url, int mode);

    // `info` is the item's details as read when the sheet opened. `userID` is
    // who may edit: the item's owner, or the superuser.
    PermissionEditor(Path url, const FileInfo& info, unsigned userID, Applier apply = applyWithChmod,
                     QObject* parent = nullptr);

    // Only the owner (or the superuser) may change the bits, and not through
    // a symbolic link, whose own bits mean nothing and whose target's would
    // change instead.
    bool isEditable() const { return m_editable; }
    // The bits as shown: the last ones asked for while a change is applied.
    int mode() const { return m_mode; }
    bool isSet(Who who, Access access) const;
    void set(Who who, Access access, bool on);
    bool isApplying() const { return m_applying; }
    // Why the last change was refused; cleared by the next change.
    const std::optional<std::error_code>& error() const { return m_error; }
    // The refusal as shown: "Couldn't change the permissions of “a.txt”: …".
    std::optional<QString> errorMessage(const Localization& loc) const;

    static int bit(Who who, Access access);

signals:
    void modeChanged();
    void errorChanged();
    // Every change has been applied or refused.
    void settled();

private:
    void applyNext();
    void finishApplying(int mode, std::optional<std::error_code> error);
    void setError(std::optional<std::error_code> error);

    const Path m_url;
    const Applier m_apply;
    const bool m_editable;
    int m_mode = 0;      // as shown
    int m_applied = 0;   // as the item has it, as far as we know
    bool m_applying = false;
    std::optional<std::error_code> m_error;
};

}  // namespace corvane
