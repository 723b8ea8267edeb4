#include <gtest/gtest.h>

#include "core/manifest.h"

namespace velmorin {
namespace {

TEST(Manifest, ProductIdentity) {
    const AppManifest m = create_app_context(embedded_documents());
    EXPECT_EQ(m.identity.product_name, "Velmorin Native");
    EXPECT_EQ(m.identity.version, "4.3.4");
    EXPECT_EQ(m.identity.identifier, "com.velmorin.native");
    EXPECT_EQ(m.package.name, "velmorin-native");
    EXPECT_EQ(m.package.description, "Velmorin native desktop client");
}

TEST(Manifest, TheMainWindowStartsHiddenAndFrameless) {
    const AppManifest m = create_app_context({});
    ASSERT_EQ(m.windows.size(), 1u);
    const WindowDefinition& w = m.windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_FALSE(w.create);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Velmorin");
    EXPECT_EQ(w.width, 384);
    EXPECT_EQ(w.height, 488);
    EXPECT_EQ(w.min_width, 320);
    EXPECT_EQ(w.min_height, 400);
    EXPECT_TRUE(w.center);
    EXPECT_FALSE(w.resizable);
    EXPECT_FALSE(w.maximizable);
    EXPECT_TRUE(w.transparent);
    EXPECT_FALSE(w.decorations);
    EXPECT_EQ(w.theme, Theme::Dark);
    EXPECT_FALSE(w.shadow);
    EXPECT_FALSE(w.background_throttling);
}

TEST(Manifest, WindowDefinitionsAreFoundByExactLabel) {
    const AppManifest m = create_app_context({});
    EXPECT_NE(find_window_definition(m, "main"), nullptr);
    EXPECT_EQ(find_window_definition(m, "Main"), nullptr);
    EXPECT_EQ(find_window_definition(m, "main "), nullptr);
}

TEST(Manifest, HoldsTheDocumentsTheIconAndOneDigestPerScript) {
    const AppManifest m = create_app_context(embedded_documents());
    EXPECT_EQ(m.documents.size(), embedded_documents().size());
    std::size_t scripts = 0;
    for (const auto& d : m.documents) scripts += d.key.substr(0, 4) == "/js/";
    EXPECT_EQ(m.script_digests.size(), scripts);
    EXPECT_GE(scripts, 10u);
    EXPECT_EQ(m.default_icon.size(), 4096u);
    // An opaque pixel in the middle of the icon: the raw image really is embedded.
    EXPECT_EQ(m.default_icon[(16 * 32 + 16) * 4 + 3], 255);
}

}  // namespace
}  // namespace velmorin
