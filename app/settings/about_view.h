#pragma once
// The About box, shown in its own window and in the settings window's About tab: the brand mark, the
// name and version, who makes Novra with links to the maker's and the product's web sites (their names
// alone while the addresses are placeholders), and the copyright line.

#include <QLabel>
#include <QWidget>

namespace novra {

class AboutView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMakerName = "Veltrano";
    static constexpr const char* kMakerDomain = "veltrano.example";
    static constexpr const char* kMakerAddress = "https://veltrano.example/";
    static constexpr const char* kProductHost = "novra.veltrano.example";
    static constexpr const char* kProductAddress = "https://novra.veltrano.example/";

    explicit AboutView(QWidget* parent = nullptr);

    // Whether `address` is a web address that can lead somewhere: not a name kept for examples and tests
    // ("veltrano.example", "example.org", …). The About box shows a link only for such an address.
    static bool leadsSomewhere(const QString& address);

    QLabel* versionLabel() const { return version_; }

private:
    QLabel* version_;
};

}  // namespace novra
