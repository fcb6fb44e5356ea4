/*
 * Keeps the user's ordered list of bookmarked folders in memory and mirrors it into one QSettings
 * value as compact JSON. The constructor reads and decodes that value once. Each of add, remove
 * and move builds an edited copy of the list and passes it to setItems, which swaps it in and
 * signals only on a real change. Each then calls persist, which writes the whole list back and
 * flushes it. Paths pass through pathText and pathFromText, so folder names that are not valid
 * UTF-8 keep their exact bytes.
 */
#include "app/models/settings/favorites_store.h"

#include <algorithm>
#include <optional>

#include <QByteArrayView>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "core/paths/file_uri.h"

namespace corvane {

namespace {

const QString favoritesKey = QStringLiteral("favorites");
const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString pathKey = QStringLiteral("path");
// Marks the escaped form of a path; pathFromText checks for it before treating text as a plain
// path.
constexpr QLatin1String fileUriPrefix("file://");

// JSON holds Unicode text, but a folder name may be any bytes. A path that is
// valid UTF-8 is stored as it reads. Any other path is stored as a "file://"
// URI of its percent-encoded bytes, which decodes back to the same bytes. The
// forms cannot be confused: a bookmarked path is absolute, so its text starts
// with "/".
QString pathText(const Path& path)
{
    const std::string& native = path.native();
    const QByteArray bytes(native.data(), static_cast<qsizetype>(native.size()));
    const QString text = QString::fromUtf8(bytes);
    // QString::fromUtf8 replaces each invalid sequence with U+FFFD, so re-encoding gives different
    // bytes exactly when the path is not valid UTF-8; a lone 0xFF byte comes back as three bytes
    // and fails this comparison.
    if (text.toUtf8() == bytes)
        return text;
    return QString::fromLatin1(FileUri::encode(path));
}

// Reverses pathText: text with the prefix has it cut off and the rest percent-decoded to raw
// bytes, and any other text is turned back into its UTF-8 bytes.
Path pathFromText(const QString& text)
{
    const QByteArray bytes = text.startsWith(fileUriPrefix)
        ? QByteArray::fromPercentEncoding(text.sliced(fileUriPrefix.size()).toUtf8())
        : text.toUtf8();
    return Path(bytes.toStdString());
}

std::optional<Favorite> decodeFavorite(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(idKey);
    const QJsonValue name = object.value(nameKey);
    const QJsonValue path = object.value(pathKey);
    // For a value that is not an object, toObject yields an empty object, so every key reads as
    // undefined; a missing key or one holding a number also rejects the entry.
    if (!value.isObject() || !id.isString() || !name.isString() || !path.isString())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    // Text that does not parse also comes back as the null UUID, so a null result is kept only
    // when the text is exactly the unbraced null UUID, the form encodeFavorites writes.
    if (uuid.isNull() && id.toString() != QUuid().toString(QUuid::WithoutBraces))
        return std::nullopt;
    return Favorite{uuid, name.toString(), pathFromText(path.toString())};
}

// All or nothing: one bad entry makes the whole list undecodable.
std::optional<std::vector<Favorite>> decodeFavorites(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty array is valid and decodes to an empty list; malformed text or a top-level object
    // is not.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<Favorite> items;
    for (const QJsonValue& value : document.array()) {
        auto favorite = decodeFavorite(value);
        if (!favorite)
            return std::nullopt;
        items.push_back(std::move(*favorite));
    }
    return items;
}

QByteArray encodeFavorites(const std::vector<Favorite>& items)
{
    QJsonArray array;
    for (const Favorite& favorite : items) {
        array.append(QJsonObject{
            {idKey, favorite.id.toString(QUuid::WithoutBraces)},
            {nameKey, favorite.name},
            {pathKey, pathText(favorite.path)},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace

// Hashes the same three fields that operator== compares, with the path as raw bytes, so equal
// favorites hash equally.
size_t qHash(const Favorite& favorite, size_t seed)
{
    const std::string& path = favorite.path.native();
    return qHashMulti(seed, favorite.id, favorite.name, QByteArrayView(path.data(), qsizetype(path.size())));
}

FavoritesStore::FavoritesStore(QSettings& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(favoritesKey);
    // persist stores a QString, but a byte array is read as well. A missing key gives an invalid
    // QVariant whose text is empty; that fails to parse and leaves the list empty.
    const QByteArray json =
        stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    if (auto items = decodeFavorites(json))
        m_items = std::move(*items);
}

void FavoritesStore::add(const Path& folder)
{
    std::string bytes = folder.native();
    // Strips trailing slashes but keeps at least one character, so "/a/b//" becomes "/a/b" and
    // "///" becomes "/".
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    const Path path(bytes);
    const bool known = std::any_of(m_items.begin(), m_items.end(),
                                   [&](const Favorite& favorite) { return favorite.path == path; });
    if (known)
        return;
    const std::string last = lastComponent(path);
    // Edits a copy so that m_items changes only in setItems, where itemsChanged is emitted.
    auto items = m_items;
    items.push_back({QUuid::createUuid(), last.empty() ? QStringLiteral("/") : plainName(last), path});
    setItems(std::move(items));
    // persist encodes m_items, so it must run after setItems has replaced the list.
    persist();
}

void FavoritesStore::remove(const QUuid& id)
{
    auto items = m_items;
    // When no bookmark has this id, setItems sees an equal list and emits nothing, but persist
    // still rewrites the stored value.
    std::erase_if(items, [&](const Favorite& favorite) { return favorite.id == id; });
    setItems(std::move(items));
    persist();
}

void FavoritesStore::move(const std::set<int>& fromOffsets, int toOffset)
{
    const int count = static_cast<int>(m_items.size());
    // A negative target clamps to 0, and anything past the end clamps to count, which appends.
    const int destination = std::clamp(toOffset, 0, count);
    std::vector<Favorite> moved;
    std::vector<Favorite> kept;
    int movedAboveDestination = 0;
    // Only indices inside the list are tested, so offsets outside it drop out here.
    for (int i = 0; i < count; ++i) {
        if (fromOffsets.contains(i)) {
            moved.push_back(m_items[i]);
            if (i < destination)
                ++movedAboveDestination;
        } else {
            kept.push_back(m_items[i]);
        }
    }
    // Each moved item above the target shifts the target up once it is removed. For example, take
    // [A,B,C,D,E] with offsets {0,3} and target 2. Moved is [A,D] and kept is [B,C,E], and one
    // moved item was above the target. Inserting at index 1 gives [B,A,D,C,E], with A and D before
    // C.
    kept.insert(kept.begin() + (destination - movedAboveDestination), moved.begin(), moved.end());
    setItems(std::move(kept));
    persist();
}

void FavoritesStore::setItems(std::vector<Favorite> items)
{
    // Equality covers id, name and path, so a move that changes nothing, such as one with an empty
    // offset set, emits no signal.
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void FavoritesStore::persist()
{
    m_defaults.setValue(favoritesKey, QString::fromUtf8(encodeFavorites(m_items)));
    m_defaults.sync();
}

}  // namespace corvane
