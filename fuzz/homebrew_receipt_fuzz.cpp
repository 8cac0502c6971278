// A formula's INSTALL_RECEIPT.json: its flags and dependency names, then what the unused-formula search
// and the version order make of those names (a receipt may name itself, loops or odd versions).

#include <string>
#include <vector>

#include "app/finders/homebrew/homebrew_inspector.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using novra::HomebrewInspector;
    const std::string path = novra::fuzz::scratchFolder() + "/Cellar/tool/1.0/INSTALL_RECEIPT.json";
    novra::fuzz::writeFile(path, novra::fuzz::asText(data, size));
    const std::optional<HomebrewInspector::InstallReceipt> receipt =
        HomebrewInspector::readInstallReceipt(path);
    if (!receipt) return 0;

    // Every named dependency is itself installed, with the same receipt: loops and self-references included.
    std::vector<HomebrewInspector::InstalledFormula> formulae;
    std::vector<std::string> names{"tool"};
    names.insert(names.end(), receipt->runtimeDependencies.begin(), receipt->runtimeDependencies.end());
    for (const std::string& name : names)
        formulae.push_back({.name = name,
                            .versions = {"1.0"},
                            .installedOnRequest = name == "tool" && receipt->installedOnRequest,
                            .runtimeDependencies = receipt->runtimeDependencies,
                            .receiptReadable = true});
    (void)HomebrewInspector::unusedFormulaNames(formulae);
    HomebrewInspector::sortVersions(names);
    return 0;
}
