/*
 * Drives the photo analyzer over an in-memory library and checks its groups, counts, progress
 * reports, stops and use of threads. A test fills the fake library with picture descriptions, runs
 * the analysis, then reads the result and what the fakes recorded. Each description becomes an
 * image on request, and its print is a plain number, so a test sets the distance between two
 * photos by choosing two values. Pictures must be added before the run: the analyzer's threads
 * read them without a lock, and only the recording vectors are guarded. Since reads overlap, the
 * order of the recorded requests is not fixed.
 */
#include "app/finders/photos/photo_library_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "app/engines/sizer/helper_pool.h"

namespace novra {
namespace {

// A print is a number; the distance is the difference. A print marked incomparable cannot be measured.
class NumberPrint : public PhotoFeaturePrint {
public:
    NumberPrint(double value, bool comparable) : value_(value), comparable_(comparable) {}
    std::optional<double> distance(const PhotoFeaturePrint& other) const override {
        // The reference cast throws std::bad_cast for any other kind of print, so prints of
        // different classes cannot be mixed in one library.
        const auto& number = dynamic_cast<const NumberPrint&>(other);
        // One incomparable side is enough: such a photo gets no distance to the photos before it,
        // nor to those after it.
        if (!comparable_ || !number.comparable_) return std::nullopt;
        return std::abs(value_ - number.value_);
    }

private:
    double value_;
    bool comparable_;
};

// The analysis reads photos on several threads: the fakes record under one lock.
std::mutex& recordLock() {
    // Shared by all fakes and not recursive, so nothing called while it is held may take it again.
    static std::mutex lock;
    return lock;
}

// Describes one photo as the fakes will present it. The defaults give a sharp 400 x 300 picture
// with print 0, so two untouched pictures have distance 0 and count as duplicates; a test that
// wants no groups has to spread the prints.
struct FakePicture {
    std::int64_t width = 400;
    std::int64_t height = 300;
    std::optional<double> print = 0.0;  // nothing: the print request fails
    bool comparable = true;
    bool sharp = true;  // a checkerboard, else flat grey (sharpness 0)
    bool greyFails = false;
    std::optional<PhotoAesthetics> aesthetics;
    // Zero is left out of the analyzer's search for shared sizes, so pictures with the default are
    // never asked for a digest.
    std::int64_t byteSize = 0;
    std::optional<std::string> digest;
    std::optional<fs::EntryIdentity> source;
};

// Answers the analyzer's questions from its own copy of the description. It keeps only a reference
// to the list of drawn sizes, which must outlive the image.
class FakeImage : public PhotoImage {
public:
    FakeImage(FakePicture picture, std::vector<std::pair<std::int64_t, std::int64_t>>& drawn)
        : picture_(std::move(picture)), drawn_(drawn) {}
    std::int64_t width() const override { return picture_.width; }
    std::int64_t height() const override { return picture_.height; }
    std::optional<std::vector<std::uint8_t>> drawGrey(std::int64_t w, std::int64_t h) const override {
        {
            const std::lock_guard<std::mutex> guard(recordLock());
            // Recorded before the failure check, so a drawing that then fails is listed as well.
            drawn_.emplace_back(w, h);
        }
        if (picture_.greyFails) return std::nullopt;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h), 128);
        // Column plus row decides the colour, so direct neighbours alternate between 0 and 255 and
        // the sharpness comes out high. Without this step every pixel stays 128, which has no
        // edges and scores 0.
        if (picture_.sharp)
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = ((i % w) + (i / w)) % 2 ? 255 : 0;
        return pixels;
    }
    std::shared_ptr<const PhotoFeaturePrint> featurePrint() const override {
        // A null print still leaves the photo its sample, but the analyzer neither compares it nor
        // gives it a place in the window.
        if (!picture_.print) return nullptr;
        return std::make_shared<NumberPrint>(*picture_.print, picture_.comparable);
    }
    std::optional<PhotoAesthetics> aesthetics() const override { return picture_.aesthetics; }
    std::optional<fs::EntryIdentity> sourceIdentity() const override { return picture_.source; }

private:
    FakePicture picture_;
    std::vector<std::pair<std::int64_t, std::int64_t>>& drawn_;
};

// Keeps assets and pictures in two vectors under the same index, and records every request. The
// recording members are mutable because the analyzer holds the library by const reference and
// calls only its const methods.
class FakeLibrary : public PhotoLibrary {
public:
    // Asset i is "p<i>", dated i minutes after a fixed moment; nothing: no image comes back for it.
    void add(std::optional<FakePicture> picture) {
        const auto index = assets_.size();
        // The number after the "p" is the index that the request methods parse back to find the
        // picture. The pixel size is ten times the image's, so a sample shows which of the two it
        // was filled from: 4000 x 3000 from the asset, not 400 x 300.
        assets_.push_back(PhotoAsset{"p" + std::to_string(index),
                                     dateFromSecondsSince1970(1e9 + 60.0 * index),
                                     picture ? picture->width * 10 : 0, picture ? picture->height * 10 : 0,
                                     false, picture ? picture->byteSize : 0});
        pictures_.push_back(std::move(picture));
    }
    // Lets a test alter an asset after adding it. The identifier has to stay as it is, since the
    // picture is looked up by it.
    PhotoAsset& asset(std::size_t index) { return assets_[index]; }

    std::vector<PhotoAsset> fetchImageAssets() const override { return assets_; }
    std::unique_ptr<PhotoImage> requestImage(const PhotoAsset& asset, double side) const override {
        {
            const std::lock_guard<std::mutex> guard(recordLock());
            requested.push_back(asset.localIdentifier);
            sides.push_back(side);
            // Runs with the record lock held, so the count is exact and no two calls overlap; the
            // callback must not call back into a fake that records. The first call gets 1, never
            // 0.
            if (onRequest) onRequest(requested.size());
        }
        const auto index = static_cast<std::size_t>(std::stoul(asset.localIdentifier.substr(1)));
        if (!pictures_[index]) return nullptr;
        return std::make_unique<FakeImage>(*pictures_[index], drawn);
    }
    std::optional<std::string> contentDigest(const PhotoAsset& asset) const override {
        {
            const std::lock_guard<std::mutex> guard(recordLock());
            // Noted before the lookup, so a request shows up even when the picture has no digest
            // to give.
            digested.push_back(asset.localIdentifier);
        }
        const auto index = static_cast<std::size_t>(std::stoul(asset.localIdentifier.substr(1)));
        return pictures_[index] ? pictures_[index]->digest : std::nullopt;
    }
    std::map<std::string, std::string> assetFileNames(const std::vector<std::string>&) const override {
        return {};
    }
    // Not const, so the analyzer cannot call it through its const reference.
    PhotoDeletionResult deletePhotoAssets(const std::vector<std::string>&) override { return {}; }

    mutable std::vector<std::string> requested;
    mutable std::vector<std::string> digested;
    mutable std::vector<double> sides;
    mutable std::vector<std::pair<std::int64_t, std::int64_t>> drawn;
    std::function<void(std::size_t)> onRequest;

private:
    std::vector<PhotoAsset> assets_;
    std::vector<std::optional<FakePicture>> pictures_;
};

FakePicture printed(double value) {
    FakePicture picture;
    picture.print = value;
    return picture;
}

std::vector<std::string> memberIDs(const PhotoGroup& group) {
    std::vector<std::string> ids;
    for (const PhotoSample& member : group.members) ids.push_back(member.id);
    return ids;
}

// Keeps the item count after every addition, and can request a stop at the first one.
class RecordingProgress : public ScanProgress {
public:
    // Needs no lock: the analyzer adds items only while holding the lock of its run, and its
    // helpers are done with the run before analyze returns.
    std::vector<std::int64_t> counts;
    std::stop_source* stopAtFirstCount = nullptr;

protected:
    void itemsAdded(std::int64_t itemsNow) override {
        counts.push_back(itemsNow);
        // The count is stored first, so the report that triggers the stop is itself on record.
        if (stopAtFirstCount) stopAtFirstCount->request_stop();
    }
};

struct AnalysisRun {
    PhotoAnalysisResult result;
    std::vector<std::int64_t> reports;  // the assets handled, after each batch
    std::int64_t total = 0;
};

// Runs a default analyzer to its end and gathers result and progress in one value. The empty stop
// token can never request a stop, so a stopped result here is a failure.
AnalysisRun analyze(const FakeLibrary& library) {
    AnalysisRun run;
    PhotoLibraryAnalyzer analyzer(library);
    RecordingProgress progress;
    const ScanResult<PhotoAnalysisResult> result = analyzer.analyze(ScanControl({}, &progress));
    EXPECT_FALSE(result.stopped);
    run.result = result.value;
    run.reports = progress.counts;
    run.total = progress.snapshot().totalItems;
    return run;
}

// With no assets the batch loop is skipped altogether, so not even a report of zero items is made.
TEST(PhotoLibraryAnalyzerTest, EmptyLibraryGivesNothingAndReportsNothing) {
    FakeLibrary library;
    const AnalysisRun run = analyze(library);
    EXPECT_TRUE(run.result.groups.empty());
    EXPECT_EQ(run.result.analyzedCount, 0);
    EXPECT_TRUE(run.reports.empty());
}

TEST(PhotoLibraryAnalyzerTest, ReportsProgressAfterEveryBatch) {
    FakeLibrary library;
    // Neighbours are 1 apart, well over the similar threshold of 0.3, so no pair gives an edge.
    for (int i = 0; i < 100; ++i) library.add(printed(i));  // all far apart
    const AnalysisRun run = analyze(library);
    // The counts are running totals: two full batches of 48, then the remaining 4.
    EXPECT_EQ(run.reports, (std::vector<std::int64_t>{48, 96, 100}));
    EXPECT_EQ(run.total, 100);
    EXPECT_EQ(run.result.analyzedCount, 100);
    EXPECT_TRUE(run.result.groups.empty());
    EXPECT_EQ(library.requested.size(), 100u);
    EXPECT_EQ(library.sides, std::vector<double>(100, 512.0));
}

// The first and last photo share print 0 and the ones between are at least 10 away from
// everything, so a group appears only if the last photo still finds the first in its window. With
// 39 between, the window holds p0 to p39, exactly 40; with 40 between, it holds p1 to p40 and p0
// has dropped out.
TEST(PhotoLibraryAnalyzerTest, ComparesEachPhotoWithTheFortyBeforeItThatHaveAPrint) {
    struct Case {
        const char* name;
        int printedBetween;
        int withoutPrintBetween;
        bool compared;
    };
    const Case cases[] = {
        {"39 between", 39, 0, true},
        {"40 between", 40, 0, false},
        {"39 with a print and 5 without", 39, 5, true},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        library.add(printed(0));
        // These come before the printed ones and take no place in the window, so 44 photos in
        // between still leave p0 within reach.
        for (int i = 0; i < c.withoutPrintBetween; ++i) {
            FakePicture picture;
            picture.print.reset();
            library.add(picture);
        }
        for (int i = 1; i <= c.printedBetween; ++i) library.add(printed(10.0 * i));
        library.add(printed(0));
        // The index of the last photo is the number of photos before it: 1 + 5 + 39 gives p45 in
        // the third case.
        const std::string last = "p" + std::to_string(1 + c.withoutPrintBetween + c.printedBetween);

        const AnalysisRun run = analyze(library);
        if (c.compared) {
            ASSERT_EQ(run.result.groups.size(), 1u) << c.name;
            EXPECT_EQ(run.result.groups[0].kind, PhotoGroupKind::duplicates) << c.name;
            EXPECT_EQ(memberIDs(run.result.groups[0]), (std::vector<std::string>{"p0", last})) << c.name;
        } else {
            EXPECT_TRUE(run.result.groups.empty()) << c.name;
        }
    }
}

TEST(PhotoLibraryAnalyzerTest, FailuresDropOnlyWhatFailed) {
    FakeLibrary library;
    library.add(printed(0));     // p0: sharp
    library.add(std::nullopt);   // p1: no image: no sample, still counted as done
    library.add(printed(0.05));  // p2
    FakePicture noPrint;         // p3: no print, soft: can only be blurry
    noPrint.print.reset();
    noPrint.sharp = false;
    library.add(noPrint);
    FakePicture incomparable = printed(0);  // p4: every distance fails
    incomparable.comparable = false;
    library.add(incomparable);
    FakePicture softTwin = printed(0.06);  // p5: soft, but grouped, so not blurry
    softTwin.sharp = false;
    library.add(softTwin);
    FakePicture far = printed(0.3);  // p6: within the similar threshold of every other print
    library.add(far);

    const AnalysisRun run = analyze(library);
    // Seven assets less p1, which had no image. The progress below still counts all seven.
    EXPECT_EQ(run.result.analyzedCount, 6);
    EXPECT_EQ(run.reports, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(run.total, 7);
    ASSERT_EQ(run.result.groups.size(), 2u);
    EXPECT_EQ(run.result.groups[0].kind, PhotoGroupKind::similar);
    // p4 is missing although its value equals p0's, because none of its distances can be measured.
    // It is sharp, so it is not in the blurry group either.
    EXPECT_EQ(memberIDs(run.result.groups[0]), (std::vector<std::string>{"p0", "p2", "p5", "p6"}));
    EXPECT_EQ(run.result.groups[1].kind, PhotoGroupKind::blurry);
    EXPECT_EQ(memberIDs(run.result.groups[1]), (std::vector<std::string>{"p3"}));
}

// The result shows samples only as members of groups, so the two photos are put 0.01 apart to land
// in one group where every field can be compared.
TEST(PhotoLibraryAnalyzerTest, SamplesCarryTheAssetAndImageFacts) {
    FakeLibrary library;
    FakePicture scored = printed(0);
    scored.aesthetics = PhotoAesthetics{0.75f, true};
    const fs::EntryIdentity read({7, 42}, fs::EntryKind::regular,
                                 fs::ContentStamp{1234, dateFromSecondsSince1970(1e9)});
    scored.source = read;
    library.add(scored);
    library.asset(0).isFavorite = true;
    FakePicture plain = printed(0.01);
    plain.greyFails = true;
    library.add(plain);
    // The asset without a date must still become a sample, with the date left empty.
    library.asset(1).creationDate.reset();

    const AnalysisRun run = analyze(library);
    ASSERT_EQ(run.result.groups.size(), 1u);
    const std::vector<PhotoSample>& members = run.result.groups[0].members;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0],
              (PhotoSample{"p0", library.asset(0).creationDate, 4000, 3000, true,
                           PhotoLibraryAnalyzer(library).sharpnessScore(FakeImage(scored, library.drawn)),
                           0.75f, true, 0, read}));
    EXPECT_EQ(members[1],
              (PhotoSample{"p1", std::nullopt, 4000, 3000, false, std::numeric_limits<double>::infinity(),
                           std::nullopt, false, 0, std::nullopt}));
    EXPECT_GT(members[0].sharpness, 1000.0);
}

// The scale is 256 divided by the longer side, at most 1, and each side is cut to a whole number
// and raised to at least 3. For 1000 x 10 the scale is 0.256: 1000 becomes 256, while 10 becomes
// 2.56, then 2, then 3. For 0 x 0 the scale is 1 and both sides rise to 3.
TEST(PhotoLibraryAnalyzerTest, SharpnessIsMeasuredOnAtMost256PixelsAndAtLeast3) {
    struct Case {
        std::int64_t width;
        std::int64_t height;
        std::pair<std::int64_t, std::int64_t> drawn;
    };
    const Case cases[] = {
        {1024, 512, {256, 128}}, {512, 1024, {128, 256}}, {100, 50, {100, 50}},
        {2, 1, {3, 3}},          {1000, 10, {256, 3}},    {0, 0, {3, 3}},
    };
    FakeLibrary library;
    const PhotoLibraryAnalyzer analyzer(library);
    for (const Case& c : cases) {
        FakePicture picture;
        picture.width = c.width;
        picture.height = c.height;
        // Each measurement appends to the list, so it is emptied to let the comparison also prove
        // that the image was drawn just once.
        library.drawn.clear();
        analyzer.sharpnessScore(FakeImage(picture, library.drawn));
        EXPECT_EQ(library.drawn, (std::vector<std::pair<std::int64_t, std::int64_t>>{c.drawn}))
            << c.width << "x" << c.height;
    }
    FakePicture flat;
    flat.sharp = false;
    EXPECT_EQ(analyzer.sharpnessScore(FakeImage(flat, library.drawn)), 0.0);
    flat.greyFails = true;
    EXPECT_EQ(analyzer.sharpnessScore(FakeImage(flat, library.drawn)),
              std::numeric_limits<double>::infinity());
}

TEST(PhotoLibraryAnalyzerTest, AStopEndsTheRunAtTheNextCheckpointWithNoGroups) {
    struct Case {
        const char* name;
        std::size_t stopAtRequest;  // 0: before the run; else during that image request
        bool stopInProgress;        // during the first progress report instead
        std::size_t expectedRequests;
        std::size_t expectedReports;
    };
    // Photos are read by several threads at once: a stop lets the reads already started end (at most one
    // per helper), starts no other, and is seen again before the photos read take their place.
    const std::size_t inFlight =
        static_cast<std::size_t>(HelperPool::helperBudget(std::thread::hardware_concurrency()));
    const Case cases[] = {
        {"before the run", 0, false, 0, 0},
        {"during a photo", 10, false, 10, 0},
        {"during the last photo of a batch", 48, false, 48, 0},
        {"during a progress report", 0, true, 48, 1},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        // All prints are equal, so a run that kept its partial work would report a group; the
        // empty result shows that it was thrown away.
        for (int i = 0; i < 100; ++i) library.add(printed(0));
        std::stop_source source;
        // Both remaining forms of stop are excluded here: a request number of 0 alone does not
        // mean a stop before the run, since the progress case uses 0 too.
        if (c.stopAtRequest == 0 && !c.stopInProgress) source.request_stop();
        library.onRequest = [&](std::size_t count) {
            if (count == c.stopAtRequest) source.request_stop();
        };
        RecordingProgress progress;
        if (c.stopInProgress) progress.stopAtFirstCount = &source;
        PhotoLibraryAnalyzer analyzer(library);
        const ScanResult<PhotoAnalysisResult> result =
            analyzer.analyze(ScanControl(source.get_token(), &progress));
        EXPECT_TRUE(result.stopped) << c.name;
        EXPECT_TRUE(result.value.groups.empty()) << c.name;
        EXPECT_EQ(result.value.analyzedCount, 0) << c.name;
        EXPECT_GE(library.requested.size(), c.expectedRequests) << c.name;
        // Reads already under way may add to the count, but never beyond 48, because the second
        // batch is not opened in any of these cases.
        EXPECT_LE(library.requested.size(), std::min<std::size_t>(c.expectedRequests + inFlight, 48))
            << c.name;
        // A stop during the 48th request gives no report: that photo has no place yet, and the
        // stop is seen before it gets one. Only the stop made inside the report itself leaves one.
        EXPECT_EQ(progress.counts.size(), c.expectedReports) << c.name;
        EXPECT_EQ(progress.snapshot().stage, ScanStage::finished) << c.name;
    }
}

// Photos are read on the calling thread and the helpers of the shared pool at once, never on more threads
// than the pool's budget. The first reads wait a fifth of a second, or until more reads than the budget
// allows are under way, so that every thread the analysis reads on is found reading at once.
TEST(PhotoLibraryAnalyzerTest, ReadsRunOnAsManyThreadsAsTheBudgetAndNoMore) {
    class CountingLibrary : public FakeLibrary {
    public:
        std::unique_ptr<PhotoImage> requestImage(const PhotoAsset& asset, double side) const override {
            {
                std::unique_lock<std::mutex> guard(lock_);
                // Raised on entry and lowered once the image is made, so the maximum is the
                // largest number of reads that overlapped.
                most = std::max(most, ++reading_);
                changed_.notify_all();
                // Waiting releases the lock, so other threads can enter and be counted. Only the
                // first reads, as many as the budget, wait; later ones pass straight through and
                // keep the test short.
                if (++started_ <= budget)
                    changed_.wait_for(guard, std::chrono::milliseconds(200), [&] { return most > budget; });
            }
            // Called without this class's lock, so the two locks are never held together.
            auto image = FakeLibrary::requestImage(asset, side);
            const std::lock_guard<std::mutex> guard(lock_);
            --reading_;
            return image;
        }
        int budget = HelperPool::helperBudget(std::thread::hardware_concurrency());
        mutable int most = 0;

    private:
        mutable std::mutex lock_;
        mutable std::condition_variable changed_;
        mutable int reading_ = 0;
        mutable int started_ = 0;
    };
    CountingLibrary library;
    for (int i = 0; i < 60; ++i) library.add(printed(i));
    // The analyzer borrows one helper fewer than the budget and adds the calling thread. If some
    // were already lent out, it would get fewer and the maximum below would fall short.
    ASSERT_EQ(HelperPool::shared().available(), library.budget);  // nothing else holds a helper
    const AnalysisRun run = analyze(library);
    EXPECT_EQ(run.result.analyzedCount, 60);
    EXPECT_EQ(library.most, library.budget);
}

// Photos byte for byte the same are one duplicates group although 45 others lie between them; the digest is
// asked for only where another photo has the same byte size.
TEST(PhotoLibraryAnalyzerTest, ByteIdenticalPhotosAreOneGroupHoweverFarApart) {
    struct Case {
        const char* name;
        std::int64_t lastBytes;
        std::string lastDigest;
        bool grouped;
    };
    const Case cases[] = {
        {"same size and digest", 1000, "x", true},
        {"same size, other digest", 1000, "y", false},
        {"other size, same digest", 1001, "x", false},
    };
    for (const Case& c : cases) {
        FakeLibrary library;
        FakePicture first = printed(0);
        first.byteSize = 1000;
        first.digest = "x";
        library.add(first);
        for (int i = 1; i <= 45; ++i) {
            FakePicture other = printed(10.0 * i);
            // Sizes 2001 to 2045 are all different, so none of the photos in between can cause a
            // digest request.
            other.byteSize = 2000 + i;
            library.add(other);
        }
        // The window of the last photo, p46, holds p6 to p45. Even if compared with p0, a distance
        // of 0.5 exceeds 0.3, so only equal bytes can join the two.
        FakePicture last = printed(0.5);  // too far from the first to be compared, too unlike to matter
        last.byteSize = c.lastBytes;
        last.digest = c.lastDigest;
        library.add(last);

        const AnalysisRun run = analyze(library);
        if (c.grouped) {
            ASSERT_EQ(run.result.groups.size(), 1u) << c.name;
            EXPECT_EQ(run.result.groups[0].kind, PhotoGroupKind::duplicates) << c.name;
            EXPECT_EQ(memberIDs(run.result.groups[0]), (std::vector<std::string>{"p0", "p46"})) << c.name;
        } else {
            EXPECT_TRUE(run.result.groups.empty()) << c.name;
        }
        // Digests are requested from several threads, so their recorded order can vary between
        // runs.
        std::sort(library.digested.begin(), library.digested.end());
        // The digest request depends on the size alone: with size 1000 both ends are asked even
        // when their digests turn out different, and with 1001 no size is shared and nobody is
        // asked.
        const std::vector<std::string> digested =
            c.lastBytes == 1000 ? std::vector<std::string>{"p0", "p46"} : std::vector<std::string>{};
        EXPECT_EQ(library.digested, digested) << c.name;
    }
}

// A size of 0 is raised to 1, so each of the three photos is a batch with its own report. With 0
// taken literally the first batch would be empty, and the threads would wait for work that never
// comes.
TEST(PhotoLibraryAnalyzerTest, BatchSizeBelowOneStillAdvances) {
    FakeLibrary library;
    for (int i = 0; i < 3; ++i) library.add(printed(i));
    RecordingProgress progress;
    PhotoLibraryAnalyzer analyzer(library, 512, 256, 0);
    analyzer.analyze(ScanControl({}, &progress));
    EXPECT_EQ(progress.counts, (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace novra
