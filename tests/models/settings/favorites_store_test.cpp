/*
 * Checks FavoritesStore, which keeps a list of bookmarked folders in a QSettings file and
 * announces each change through itemsChanged. Each test drives a store opened on the fixture's INI
 * file. It then reopens the file with a fresh QSettings and FavoritesStore and compares what was
 * persisted with what the live store holds. The stored form is a JSON array under the key
 * "favorites", with one object per bookmark holding id, name and path. A single bad entry makes
 * the whole list load as empty, while path bytes that are not valid UTF-8 still round-trip.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/models/settings/favorites_store.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

class FavoritesStoreTest : public ::testing::Test {
protected:
    // The INI file lives in the fixture's temporary directory, so each test starts from a file of
    // its own that is removed afterwards.
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    QSettings& store() { return m_store; }

    // What a store opened afresh on the same file reads.
    std::vector<Favorite> reloaded() const
    {
        QSettings reopened(path(), QSettings::IniFormat);
        return FavoritesStore(reopened).items();
    }

    QJsonArray storedJson() const
    {
        QSettings reopened(path(), QSettings::IniFormat);
        // Parses the raw text under "favorites" and gives an empty array when it is not a JSON
        // array, so tests can check the exact stored layout.
        return QJsonDocument::fromJson(reopened.value("favorites").toString().toUtf8()).array();
    }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir because members initialise in declaration order, and path() needs the
    // temporary directory to exist already.
    QSettings m_store{path(), QSettings::IniFormat};
};

std::vector<QString> names(const std::vector<Favorite>& items)
{
    std::vector<QString> out;
    for (const auto& f : items)
        out.push_back(f.name);
    return out;
}

}  // namespace

TEST_F(FavoritesStoreTest, AddsRootAndFoldersOnceEach)
{
    FavoritesStore favorites(store());
    QSignalSpy spy(&favorites, &FavoritesStore::itemsChanged);
    favorites.add("/");
    favorites.add("/usr/share/");
    favorites.add("/usr/share");  // same path: nothing happens
    favorites.add("/usr/local/../share");  // a different text: another bookmark
    // Three of the four adds changed the list, so there are three signals: a trailing slash does
    // not make a new bookmark, but a path with .. in it does.
    EXPECT_EQ(spy.count(), 3);
    ASSERT_EQ(favorites.items().size(), 3u);
    EXPECT_EQ(favorites.items()[0].name, u"/");
    EXPECT_EQ(favorites.items()[0].path, Path("/"));
    // A folder is named after its last component, while the root keeps "/" as its name.
    EXPECT_EQ(favorites.items()[1].name, u"share");
    EXPECT_EQ(favorites.items()[1].path, Path("/usr/share"));
    EXPECT_NE(favorites.items()[0].id, favorites.items()[1].id);
    EXPECT_EQ(reloaded(), favorites.items());

    const QJsonArray json = storedJson();
    ASSERT_EQ(json.size(), 3);
    const QJsonObject root = json[0].toObject();
    // QJsonObject lists keys in sorted order, so this also shows that no other key is written.
    EXPECT_EQ(root.keys(), (QStringList{"id", "name", "path"}));
    EXPECT_EQ(root["name"].toString(), u"/");
    EXPECT_EQ(root["path"].toString(), u"/");
    EXPECT_EQ(QUuid::fromString(root["id"].toString()), favorites.items()[0].id);
}

TEST_F(FavoritesStoreTest, MoveUsesListMoveSemantics)
{
    struct Case {
        std::set<int> from;
        int to;
        std::vector<QString> expected;
    };
    // Each case moves the rows in from to just before row to of the list a, b, c. For example, {0,
    // 2} to 1 takes a and c and puts them before b, giving a, c, b. A target past the end (99)
    // acts as the end, while an unknown source row (7) or an empty set changes nothing. Moving a
    // row to its own place or just after it also keeps the order.
    const std::vector<Case> cases = {
        {{0}, 3, {"b", "c", "a"}},  {{2}, 0, {"c", "a", "b"}},  {{0, 2}, 1, {"a", "c", "b"}},
        {{0, 1}, 3, {"c", "a", "b"}}, {{1}, 1, {"a", "b", "c"}},  {{1}, 2, {"a", "b", "c"}},
        {{0}, 99, {"b", "c", "a"}}, {{7}, 0, {"a", "b", "c"}},  {{}, 0, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.to << ", first " << (c.from.empty() ? -1 : *c.from.begin()));
        // Clearing the shared settings before each case lets every store start from the same three
        // entries rather than the previous case's order.
        store().clear();
        FavoritesStore favorites(store());
        for (const char* name : {"/x/a", "/x/b", "/x/c"})
            favorites.add(name);
        // The spy starts after the adds, so it counts only the move's signal, which must be absent
        // whenever the order is unchanged.
        QSignalSpy spy(&favorites, &FavoritesStore::itemsChanged);
        favorites.move(c.from, c.to);
        EXPECT_EQ(names(favorites.items()), c.expected);
        const bool unchanged = c.expected == std::vector<QString>{"a", "b", "c"};
        EXPECT_EQ(spy.count(), unchanged ? 0 : 1);
        EXPECT_EQ(reloaded(), favorites.items());
    }
}

TEST_F(FavoritesStoreTest, RemovePersists)
{
    FavoritesStore favorites(store());
    favorites.add("/x/a");
    favorites.add("/x/b");
    favorites.remove(favorites.items()[0].id);
    EXPECT_EQ(names(favorites.items()), std::vector<QString>{"b"});
    EXPECT_EQ(reloaded(), favorites.items());

    // Removing an id that is not in the list neither signals nor changes what is stored.
    QSignalSpy spy(&favorites, &FavoritesStore::itemsChanged);
    favorites.remove(QUuid::createUuid());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(reloaded(), favorites.items());
}

TEST_F(FavoritesStoreTest, UndecodableDataGivesAnEmptyList)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString good = QStringLiteral(R"({"id":"%1","name":"a","path":"/a"})").arg(id);
    // Each case must load as an empty list. The cases are: text that is not JSON, an object
    // instead of an array, an array of bare strings, an entry missing its name, path or id, an id
    // that is not a UUID, and a name that is not a string. A good entry followed by one without a
    // path also loads as empty.
    const QStringList cases = {
        "not json",
        "{}",
        R"(["/a"])",
        QStringLiteral(R"([{"id":"%1","path":"/a"}])").arg(id),
        QStringLiteral(R"([%1,{"id":"%2","name":"b"}])").arg(good, id),
        R"([{"name":"a","path":"/a"}])",
        R"([{"id":"not-a-uuid","name":"a","path":"/a"}])",
        QStringLiteral(R"([{"id":"%1","name":7,"path":"/a"}])").arg(id),
    };
    for (const QString& data : cases) {
        SCOPED_TRACE(data.toStdString());
        store().setValue("favorites", data);
        FavoritesStore favorites(store());
        EXPECT_TRUE(favorites.items().empty());
    }

    // The same good entry on its own does load, so each case above fails only through what it
    // leaves out or gets wrong.
    store().setValue("favorites", "[" + good + "]");
    FavoritesStore favorites(store());
    ASSERT_EQ(favorites.items().size(), 1u);
    EXPECT_EQ(favorites.items()[0].id, QUuid::fromString(id));
    EXPECT_EQ(favorites.items()[0].path, Path("/a"));
}

TEST_F(FavoritesStoreTest, PathBytesRoundTrip)
{
    // Paths mixing valid UTF-8, percent signs, a colon, a space and bytes that are not UTF-8 must
    // come back byte for byte after a reload.
    const std::vector<std::string> paths = {
        "/tmp/plain",
        "/tmp/\xe6\x97\xa5\xe6\x9c\xac",  // valid UTF-8
        "/tmp/100%41",
        "/tmp/file:",
        "/tmp/" + test::invalidUtf8Name(""),
        "/tmp/a\xff/b c%",
    };
    FavoritesStore favorites(store());
    for (const auto& p : paths)
        favorites.add(p);
    const std::vector<Favorite> loaded = reloaded();
    ASSERT_EQ(loaded.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].path.native(), paths[i]);
    }
    // Valid paths stay readable as they are in the stored text.
    EXPECT_EQ(storedJson()[2].toObject()["path"].toString(), u"/tmp/100%41");
    // A name whose bytes are not UTF-8 is shown in the form plainName gives for it.
    EXPECT_EQ(loaded[4].name, plainName(test::invalidUtf8Name("")));
}

}  // namespace corvane
