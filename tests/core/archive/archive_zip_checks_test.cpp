// Zip archives whose layout or entries are unusual or lie about themselves.
#include <gtest/gtest.h>

#include "core/archive/archive_test_support.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/archive/archive.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace archive_test;

namespace {

// What one extraction did: the error's code and the name of its path1, and
// what the destination holds afterwards.
struct Outcome {
    // Holds a default, empty code when unzip returned normally.
    std::error_code code;
    // Only the file name of path1 is kept, so expectations such as "data.txt" or "in.zip" do not
    // depend on where the TempTree lives.
    std::string failedName;
    // Stays empty when the destination was never created.
    std::vector<std::string> extracted;
    bool operator==(const Outcome&) const = default;
};

// Printed by gtest when an EXPECT_EQ on two Outcomes fails.
std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    os << "{" << o.code.message() << " '" << o.failedName << "' [";
    for (const std::string& name : o.extracted)
        os << name << " ";
    return os << "]}";
}

// Runs one extraction in a fresh tree. Only fs::filesystem_error is caught; any other exception
// escapes and fails the test. The destination is listed even after an error, so the cases can
// check what was written before the failure.
Outcome unzipBytes(const std::string& zip)
{
    TempTree tree;
    writeBytes(tree / "in.zip", zip);
    Outcome outcome;
    try {
        Archive::unzip(tree / "in.zip", tree / "out");
    } catch (const fs::filesystem_error& e) {
        outcome.code = e.code();
        outcome.failedName = e.path1().filename().native();
    }
    // Failures that reject the whole archive (the encrypted cases) may leave no "out" folder at
    // all.
    if (fs::exists(tree / "out"))
        outcome.extracted = listTree(tree / "out");
    return outcome;
}

// Stored as a std::error_code so it can sit in an Outcome and compare with e.code().
const std::error_code corrupt = Error::fileReadCorruptFile;

}  // namespace

TEST(ArchiveZipChecksTest, OnlyFoldersLinksAndRegularFilesAreExtracted)
{
    struct Case {
        const char* label;
        std::uint32_t mode;
        Outcome expected;
    };
    // Each mode carries the Unix type bits, which rawZip shifts into the high half of the external
    // attributes because host is 3. For example, 0020644 is a character device and 0120777 is a
    // link. A refused type fails with the entry's own name.
    const Case cases[] = {
        {"regular file", 0100644, {{}, "", {"entry", "ok.txt"}}},
        {"link", 0120777, {{}, "", {"entry", "ok.txt"}}},
        {"character device", 0020644, {corrupt, "entry", {"ok.txt"}}},
        {"block device", 0060644, {corrupt, "entry", {"ok.txt"}}},
        {"pipe", 0010644, {corrupt, "entry", {"ok.txt"}}},
        {"socket", 0140644, {corrupt, "entry", {"ok.txt"}}},
        {"whiteout", 0160644, {corrupt, "entry", {"ok.txt"}}},
        {"unknown type", 0170644, {corrupt, "entry", {"ok.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The data "ok.txt" becomes the link target when the mode is a link, so the link points at
        // its sibling and not outside.
        RawEntry entry{"entry", "ok.txt"};
        entry.mode = c.mode;
        // ok.txt comes first, so it is already extracted when the second entry fails.
        EXPECT_EQ(unzipBytes(rawZip({{"ok.txt", "fine"}, entry})), c.expected);
    }
}

TEST(ArchiveZipChecksTest, AnEntryWhoseHeadersOrDataDisagreeFailsByName)
{
    const std::string body = "0123456789";
    // Builds a fresh two-entry archive with one field of data.txt altered.
    auto with = [&](auto change) {
        RawEntry entry{"data.txt", body};
        change(entry);
        return rawZip({{"ok.txt", "fine"}, entry});
    };
    struct Case {
        const char* label;
        std::string zip;
    };
    const Case cases[] = {
        // libarchive would pad the empty file to the local header's 16 MiB.
        {"local header larger than the directory", with([](RawEntry& e) {
             // The directory then says 0 bytes while the local header says 16 << 20 = 16777216.
             e.data.clear();
             e.localSize = 16 << 20;
         })},
        {"local header smaller than the directory", with([](RawEntry& e) { e.localSize = 3; })},
        {"link target with the wrong CRC", with([](RawEntry& e) {
             e.mode = 0120777;
             // Both headers claim 1234, which differs from crc32 of the ten stored bytes.
             e.crc = 1234;
         })},
        {"link target longer than declared", with([](RawEntry& e) {
             e.mode = 0120777;
             // Only the uncompressed size field says 4; the compressed field still says the 10
             // bytes actually stored.
             e.declaredSize = 4;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every mismatch is reported against data.txt, after ok.txt was written.
        EXPECT_EQ(unzipBytes(c.zip), (Outcome{corrupt, "data.txt", {"ok.txt"}}));
    }
}

TEST(ArchiveZipChecksTest, StubsBeforeTheArchiveAndZip64EndRecordsAreRead)
{
    // A name ending in '/' makes rawZip write a folder with mode 040755.
    const std::vector<RawEntry> entries = {{"Docs/", ""}, {"Docs/a.txt", "alpha"}, {"b.txt", "beta"}};
    // The stub is 38 text bytes plus 1000 bytes from seed 7, so it is 1038 bytes and the same on
    // every run.
    const std::string stub = "#!/bin/sh\necho self-extracting\nexit 0\n" + randomBytes(1000);
    struct Case {
        const char* label;
        std::string zip;
    };
    // With {stub, false} every offset in the directory is 1038 bytes short of where its record
    // really starts.
    std::vector<Case> cases = {
        {"plain", rawZip(entries)},
        {"stub, offsets without it", rawZip(entries, {stub, false})},
        {"zip64 end record, placeholders in the ordinary one", rawZip(entries, {"", true})},
        {"stub and zip64 end record", rawZip(entries, {stub, true})},
    };
    if (haveTool("zip")) {
        // zip -A rewrites the offsets to count the stub.
        TempTree tree;
        writeBytes(tree / "sfx.zip", stub + rawZip(entries));
        // Output is captured and thrown away; the rewritten file is read back whatever zip
        // printed.
        run("zip -q -A " + shellQuoted(tree / "sfx.zip") + " 2>&1");
        cases.push_back({"stub, offsets adjusted by zip -A", readFile(tree / "sfx.zip")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(unzipBytes(c.zip), (Outcome{{}, "", {"Docs/", "Docs/a.txt", "b.txt"}}));
    }

    // The same checks hold behind a stub: damaged data still fails.
    std::string damaged = rawZip(entries, {stub, false});
    // Finds the data of b.txt and flips its lowest bit, 'b' 0x62 to 'c' 0x63, so only that entry's
    // CRC check fails.
    damaged[damaged.find("beta")] ^= 0x01;
    EXPECT_EQ(unzipBytes(damaged), (Outcome{corrupt, "b.txt", {"Docs/", "Docs/a.txt"}}));
}

namespace {

// An archive whose central directory is encrypted, marked in one of the ways
// writers mark it; random bytes stand for the encrypted directory.
std::string encryptedDirectoryZip(bool version62, bool extraDataRecord, bool maskedLocal)
{
    // Flag 0x0041 sets bit 0 (encrypted) and bit 6 (strong encryption); 0x2041 also sets bit 13
    // (masked local header values). The header is version 62.
    std::string file;
    put(file, 0x04034b50, 4);
    put(file, 62, 2);
    put(file, maskedLocal ? 0x2041 : 0x0041, 2);
    put(file, 0, 2 + 4 + 4 + 4 + 4);  // method, time, CRC and sizes masked
    // The name is 8 bytes long and there is no extra field.
    put(file, 8, 2);
    put(file, 0, 2);
    // The name is followed by 64 random bytes standing in for encrypted data.
    file += "00000001" + randomBytes(64);
    const std::uint64_t directoryOffset = file.size();
    std::string directory;
    if (extraDataRecord) {
        // Archive extra data record signature with a 16-byte length; random bytes follow it.
        put(directory, 0x08064b50, 4);
        put(directory, 16, 4);
    }
    directory += randomBytes(100);
    file += directory;
    const std::uint64_t end64Offset = file.size();
    // The zip64 end record gives version 62 for both made-by and needed, which is one of the three
    // marks.
    if (version62) {
        put(file, 0x06064b50, 4);
        put(file, 44, 8);
        put(file, 62, 2);
        put(file, 62, 2);
        put(file, 0, 4 + 4);
        put(file, 1, 8);
        put(file, 1, 8);
        put(file, directory.size(), 8);
        put(file, directoryOffset, 8);
        put(file, 0x07064b50, 4);
        put(file, 0, 4);
        put(file, end64Offset, 8);
        put(file, 1, 4);
    }
    put(file, 0x06054b50, 4);
    // One 4-byte write covers both 2-byte disk numbers.
    put(file, 0, 4);
    put(file, 1, 2);
    put(file, 1, 2);
    // Size and offset are real, so a reader finds the random directory and fails on its contents.
    put(file, directory.size(), 4);
    put(file, directoryOffset, 4);
    put(file, 0, 2);
    return file;
}

}  // namespace

TEST(ArchiveZipChecksTest, AnEncryptedCentralDirectorySaysEncrypted)
{
    struct Case {
        const char* label;
        std::string zip;
        std::error_code expected;
    };
    const Case cases[] = {
        {"zip64 end record of version 6.2", encryptedDirectoryZip(true, false, false), Error::archiveEncrypted},
        {"archive extra data record", encryptedDirectoryZip(false, true, false), Error::archiveEncrypted},
        {"masked local header", encryptedDirectoryZip(false, false, true), Error::archiveEncrypted},
        {"no mark: just damaged", encryptedDirectoryZip(false, false, false), corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The whole archive is refused, so path1 names in.zip and nothing is extracted.
        EXPECT_EQ(unzipBytes(c.zip), (Outcome{c.expected, "in.zip", {}}));
    }
}

// Checks that the needed space saturates at UINT64_MAX instead of wrapping around.
TEST(ArchiveZipChecksTest, DeclaredSizesAddingUpPast64BitsAreNotTooSmall)
{
    TempTree tree;
    // 2^63 - 1 twice and 5 bytes wrap to 3 bytes in 64 bits.
    const std::int64_t huge = INT64_MAX;
    // The fields, in order, are name, data, host 3, no UTF-8 flag, declaredSize INT64_MAX, and
    // sizes in a zip64 extra field. The sum 5 + 2 × (2^63 − 1) is 2^64 + 3.
    writeBytes(tree / "bomb.zip", rawZip({{"small.txt", "small"},
                                          {"one.bin", "x", 3, false, huge, true},
                                          {"two.bin", "y", 3, false, huge, true}}));
    try {
        Archive::unzip(tree / "bomb.zip", tree / "out");
        // Reached only if unzip returns without throwing.
        FAIL() << "extracted";
    } catch (const NotEnoughSpaceError& e) {
        EXPECT_EQ(e.needed(), UINT64_MAX);
    }
    // The size check fails before any entry is written, yet "out" exists and is empty.
    EXPECT_TRUE(fs::is_empty(tree / "out"));
}

}  // namespace corvane
