#pragma once
// For the Clean screen's view tests: pictures under the build folder's screenshots/, a window
// background in either appearance to render views on, and candidates made to measure.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/model/candidate.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/palette.h"
#include "tests/support/screenshots.h"

namespace novra::test {

// Saves what `widget` draws now to screenshots/<name>.png and checks the file was written.
inline void saveScreenshot(QWidget& widget, const std::string& name) {
    const QString file = screenshotPath(name);
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_GT(std::filesystem::file_size(file.toStdString()), 0u);
}

// A window background of `size` in `appearance` holding `content`, shown off screen.
class Stage {
public:
    Stage(QWidget* content, QSize size, Appearance appearance = Appearance::light,
          Qt::LayoutDirection direction = Qt::LeftToRight, int margin = 24)
        : content_(content) {
        root_.setPalette(Palette::qtPalette(appearance));
        root_.setLayoutDirection(direction);
        auto* layout = new QVBoxLayout(&root_);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(content);
        root_.resize(size);
        root_.show();
        QApplication::processEvents();
    }

    QWidget& root() { return root_; }
    QWidget* content() const { return content_; }
    void save(const std::string& name) {
        QApplication::processEvents();
        saveScreenshot(root_, name);
    }

private:
    WindowBackground root_;
    QWidget* content_;
};

struct CandidateSpec {
    std::string path;
    std::optional<std::int64_t> size;
    std::string category = "caches.user";
    RiskLevel risk = RiskLevel::low;
    std::optional<std::string> protectionReason = std::nullopt;
    RemovalMode mode = RemovalMode::trash;
};

inline Candidate makeCandidate(const CandidateSpec& spec) {
    return Candidate{.id = Uuid::random(),
                     .path = spec.path,
                     .sizeInBytes = spec.size,
                     .category = CleanCategoryID{spec.category},
                     .reason = "Rebuilt on demand",
                     .risk = spec.risk,
                     .isRebuildable = true,
                     .requiresAdmin = false,
                     .removalMode = spec.mode,
                     .protectionReason = spec.protectionReason,
                     .identity = std::nullopt};
}

}  // namespace novra::test
