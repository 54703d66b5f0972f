// The element tree under the multistatus walk: namespaces split at the last '/', texts gathered
// around children, and children handed over one by one when the tree releases them.
#include "multistatus/XmlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace webdav;

namespace {

// The default namespace applies to r, D: applies to x, and xmlns='' takes y out of any namespace.
// An attribute is not a child, and root's text joins the runs around its children into
// "onetwothree". Child matches namespace and name together, so there is no DAV: y.
TEST(XmlTree, SplitsNamespacesAndGathersTextAroundChildren) {
    const std::string text =
        "<r xmlns='http://example.com/a/b/' xmlns:D='DAV:'>one<D:x attr='no'>in</D:x>two<y xmlns=''/>three</r>";
    XmlTree tree;
    ASSERT_EQ(tree.Parse(text.data(), text.size()), kXmlOk);
    const XmlNode* root = tree.DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ns, "http://example.com/a/b/");
    EXPECT_EQ(root->name, "r");
    EXPECT_EQ(root->text, "onetwothree");
    const XmlNode* x = root->firstChild;
    ASSERT_TRUE(x);
    EXPECT_TRUE(x->Is("DAV:", "x"));
    EXPECT_EQ(x->text, "in");
    EXPECT_EQ(x->parent, root);
    ASSERT_TRUE(x->next);
    EXPECT_EQ(x->next->ns, "");
    EXPECT_EQ(x->next->name, "y");
    EXPECT_EQ(x->next->next, nullptr);
    EXPECT_EQ(root->Child("DAV:", "x"), x);
    EXPECT_EQ(root->Child("DAV:", "y"), nullptr);
}

// With a callback set, each completed child of the document element is passed to it along with the
// context pointer, and afterwards the root has no children left. The text is copied into a
// std::string because the child node does not outlast the parse.
TEST(XmlTree, ReleasedChildrenAreHandedOverOneByOne) {
    std::string text = "<list>";
    for (int i = 0; i < 5000; ++i) text += "<item><n>" + std::to_string(i) + "</n></item>\n";
    text += "</list>";
    struct Seen {
        std::vector<std::string> values;
    } seen;
    XmlTree tree;
    tree.SetChildDone(
        [](const XmlNode* child, void* context) noexcept {
            auto* s = static_cast<Seen*>(context);
            // firstChild is the n element; '?' marks an item without one.
            s->values.emplace_back(child->firstChild ? child->firstChild->text : std::string_view("?"));
            return true;
        },
        &seen, true);
    ASSERT_EQ(tree.Parse(text.data(), text.size()), kXmlOk);
    ASSERT_EQ(seen.values.size(), 5000u);
    EXPECT_EQ(seen.values[0], "0");
    EXPECT_EQ(seen.values[4999], "4999");
    EXPECT_EQ(tree.DocumentElement()->firstChild, nullptr);
    // A refusal from the callback stops the parse.
    tree.SetChildDone([](const XmlNode*, void*) noexcept { return false; }, nullptr, true);
    EXPECT_EQ(tree.Parse(text.data(), text.size()), kXmlOutOfMemory);
    EXPECT_EQ(tree.DocumentElement(), nullptr);
}

} // namespace
