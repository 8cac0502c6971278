/*
 * Checks the ShowItems message field by field, without a bus or a file manager.
 */
#include "platform/desktop/item_revealer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace novra {
namespace {

TEST(ItemRevealerTest, TheFileManagerIsAskedToSelectTheItemsFileUri) {
    // The space must become %20 and the # must become %23; letters, slashes and the dot stay as
    // they are.
    const QDBusMessage message = FileManagerRevealer::showItemsMessage("/home/u/My Files/a#1.txt");
    EXPECT_EQ(message.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(message.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(message.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(message.member(), "ShowItems");
    // Fatal, since both arguments are indexed next.
    ASSERT_EQ(message.arguments().size(), 2);
    EXPECT_EQ(message.arguments()[0].toStringList(), QStringList{"file:///home/u/My%20Files/a%231.txt"});
    EXPECT_EQ(message.arguments()[1].toString(), "");
}

}  // namespace
}  // namespace novra
