/*
 * Edits one item's nine permission bits and writes them through an Applier on the work pool, one
 * write at a time. set() flips a bit in m_mode and starts applyNext when no write runs.
 * finishApplying records the written mode in m_applied and writes again while m_mode has moved on,
 * or rolls back to m_applied on error. settled follows once no write is left.
 */
#include "app/models/workspace/permission_editor.h"

#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"

namespace corvane {

void PermissionEditor::applyWithChmod(const Path& url, int mode)
{
    FileSystemService().setPermissions(url, mode);
}

// Editing needs known permissions, no symbolic link, and a known owner that equals userID, or
// userID 0; m_applied starts equal to the item's mode.
PermissionEditor::PermissionEditor(Path url, const FileInfo& info, unsigned userID, Applier apply, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_apply(std::move(apply)),
      m_editable(info.posixPermissions && !info.isSymbolicLink && info.ownerID
                 && (*info.ownerID == userID || userID == 0)),
      m_mode(info.posixPermissions.value_or(0)), m_applied(m_mode)
{
}

int PermissionEditor::bit(Who who, Access access)
{
    // Owner bits are the highest three of the nine, read the highest of each.
    const int shift = 3 * (2 - static_cast<int>(who)) + (2 - static_cast<int>(access));
    // For who and access both 0, shift is 3*2+2 = 8 and the bit is 0400 octal; both 2 give shift 0
    // and bit 1.
    return 1 << shift;
}

bool PermissionEditor::isSet(Who who, Access access) const
{
    return (m_mode & bit(who, access)) != 0;
}

void PermissionEditor::set(Who who, Access access, bool on)
{
    if (!m_editable || isSet(who, access) == on)
        return;
    m_mode ^= bit(who, access);
    setError(std::nullopt);
    emit modeChanged();
    // While a write runs, the new bits wait in m_mode, and finishApplying sends them next.
    if (!m_applying)
        applyNext();
}

void PermissionEditor::applyNext()
{
    // Two chmods on the pool could finish in either order; one at a time,
    // always the latest bits, keeps the item where the user left it.
    m_applying = true;
    const int mode = m_mode;
    runInBackground(
        this,
        [apply = m_apply, url = m_url, mode]() -> std::optional<std::error_code> {
            // A system_error keeps its own code; any other std::exception is reported as io_error.
            try {
                apply(url, mode);
                return std::nullopt;
            } catch (const std::system_error& error) {
                return error.code();
            } catch (const std::exception&) {
                return std::make_error_code(std::errc::io_error);
            }
        },
        [this, mode](std::optional<std::error_code> error) { finishApplying(mode, error); });
}

void PermissionEditor::finishApplying(int mode, std::optional<std::error_code> error)
{
    m_applying = false;
    if (error) {
        // What was asked after the refused change is dropped with it.
        setError(error);
        // Changes made while the refused write ran are dropped too, back to the last mode written.
        if (m_mode != m_applied) {
            m_mode = m_applied;
            emit modeChanged();
        }
        emit settled();
        return;
    }
    m_applied = mode;
    // Three clicks during one write leave m_mode ahead, so one more write carries all three.
    if (m_mode != m_applied)
        applyNext();
    else
        emit settled();
}

std::optional<QString> PermissionEditor::errorMessage(const Localization& loc) const
{
    if (!m_error)
        return std::nullopt;
    return loc.format(L10nKey::errorPermissionsFormat, itemNameForMessage(m_url), localizedReason(*m_error, loc));
}

void PermissionEditor::setError(std::optional<std::error_code> error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

}  // namespace corvane
