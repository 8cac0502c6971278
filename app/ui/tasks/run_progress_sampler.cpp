#include "app/ui/tasks/run_progress_sampler.h"

#include "app/core/language/item_count_phrase.h"
#include "app/ui/text/localized_text.h"

namespace novra {

QString runProgressLine(RunProgress progress) {
    // Before the run knows its size.
    if (progress.total == 0) return localizedText("Moving items to the Trash…");
    // The counts grouped like every other figure: "7,219 of 100,000".
    const AppLanguage language = interfaceLanguage();
    return localizedText("Moving items to the Trash… %lld of %lld",
                         {groupedCount(progress.done, language), groupedCount(progress.total, language)});
}

RunProgressSampler::RunProgressSampler(QObject* parent) : QObject(parent) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &RunProgressSampler::sample);
}

RunProgressCallback RunProgressSampler::start() {
    counts_ = std::make_shared<Counts>();
    assign({});
    timer_.start();
    // The total is written before the count that depends on it, and read after it: a sample never shows
    // more handled than the run holds.
    return [counts = counts_](std::int64_t handled, std::int64_t total) {
        counts->total.store(total);
        counts->done.store(handled);
    };
}

void RunProgressSampler::finish() {
    timer_.stop();
    sample();
}

void RunProgressSampler::sample() {
    if (!counts_) return;
    const std::int64_t done = counts_->done.load();
    assign({done, counts_->total.load()});
}

void RunProgressSampler::assign(RunProgress progress) {
    if (progress == progress_) return;
    progress_ = progress;
    emit changed();
}

}  // namespace novra
