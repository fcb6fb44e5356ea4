/*
 * Tests TransferJob, which runs a per-item function off the calling thread for each item in order.
 * It counts finished items and bytes reported through TransferControl, and an optional function
 * sizes the total. Its finished signal carries an optional error message and a flag for
 * cancellation. The tests wait on signals with waitUntil and read progress only after finished.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/models/actions/transfer_job.h"
#include "support/temp_tree.h"

namespace corvane {

using test::waitUntil;

namespace {
// Items under /src, each stated as 10 bytes.
FileItemList itemsNamed(std::initializer_list<const char*> names)
{
    FileItemList items;
    for (const char* name : names)
        items.push_back(FileItem{Path("/src") / name, name, false, 10, TimePoint{}, false});
    return items;
}
}  // namespace

TEST(TransferJobTest, ItemsRunInOrderWithProgressAfterEach)
{
    std::vector<std::string> seen;  // written by the worker only until finished
    TransferJob job(itemsNamed({"a", "b", "c"}),
                    [&](const FileItem& item, const TransferControl& control) {
                        seen.push_back(item.name);
                        control.addBytes(10);
                    },
                    [](const FileItemList& items) { return static_cast<std::int64_t>(items.size() * 10); });
    std::vector<int> dones;
    QObject::connect(&job, &TransferJob::progressChanged, [&](const TransferProgress& p) { dones.push_back(p.done); });
    QSignalSpy finished(&job, &TransferJob::finished);
    job.start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dones.back(), 3);
    // Progress counts only rise, ending at 3.
    EXPECT_TRUE(std::is_sorted(dones.begin(), dones.end()));
    EXPECT_EQ(job.progress().bytesDone, 30);
    EXPECT_EQ(job.progress().bytesTotal, 30);
    // No message means success.
    EXPECT_FALSE(finished.at(0).at(0).value<std::optional<QString>>().has_value());
    EXPECT_FALSE(job.isRunning());
}

TEST(TransferJobTest, FirstErrorStopsTheJob)
{
    std::atomic<int> calls{0};
    TransferJob job(itemsNamed({"a", "b", "c"}), [&](const FileItem& item, const TransferControl&) {
        ++calls;
        if (item.name == "b")
            throw std::filesystem::filesystem_error("copy", item.url, std::make_error_code(std::errc::no_space_on_device));
    });
    QSignalSpy finished(&job, &TransferJob::finished);
    job.start();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // a and b ran; c never started because b threw.
    EXPECT_EQ(calls, 2);
    // Only a counts as done; the failed b does not.
    EXPECT_EQ(job.progress().done, 1);
    const auto error = finished.at(0).at(0).value<std::optional<QString>>();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("b")) << error->toStdString();
}

TEST(TransferJobTest, CancelStopsInsideAnItemAndBeforeTheNext)
{
    std::atomic<int> started{0};
    TransferJob job(itemsNamed({"big", "next"}), [&](const FileItem& item, const TransferControl& control) {
        ++started;
        // A long item that polls the flag between chunks, like a large copy.
        while (!control.cancel->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A cancel surfaces as operation_canceled, which the job reports with no message.
        throw std::filesystem::filesystem_error("copy", item.url, std::make_error_code(std::errc::operation_canceled));
    });
    QSignalSpy finished(&job, &TransferJob::finished);
    job.start();
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));
    job.cancel();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    // next never started after the cancel.
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(finished.at(0).at(0).value<std::optional<QString>>().has_value()) << "no message for a cancel";
    // The second argument of finished flags the cancellation.
    EXPECT_TRUE(finished.at(0).at(1).toBool());
}

}  // namespace corvane
