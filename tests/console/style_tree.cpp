/*
 * Turns a short text notation into a tree of elements for the tests. ParseStyleTree starts
 * ParseItems under a temporary holder element, and ParseItems calls itself for each pair of
 * braces. All depths share one read position, so a nested call stops just past its closing brace
 * and the caller goes on from there.
 */
#include "tests/console/style_tree.h"

#include <stdexcept>

TreeElement& TreeElement::Add(std::string childName, std::string childClasses)
{
    auto child = std::make_unique<TreeElement>();
    child->name = std::move(childName);
    child->classes = std::move(childClasses);
    child->parent = this;
    // Taken before the push, so it equals the child's position: the first child gets 0.
    child->index = children.size();
    children.push_back(std::move(child));
    return *children.back();
}

namespace {

bool IsNameChar(char c)
{
    return c != ' ' && c != '{' && c != '}' && c != '.' && c != '#' && c != '@';
}

void ParseItems(const std::string& text, std::size_t& at, TreeElement& parent, StyleTree& tree)
{
    while (at < text.size())
    {
        if (text[at] == ' ')
        {
            ++at;
            continue;
        }
        if (text[at] == '}')
        {
            ++at;
            return;
        }
        std::string name;
        while (at < text.size() && IsNameChar(text[at]))
            name += text[at++];
        // The reference stays valid while the parent gets more children, since its vector holds
        // pointers.
        TreeElement& element = parent.Add(name);
        while (at < text.size() && (text[at] == '.' || text[at] == '#' || text[at] == '@'))
        {
            const char kind = text[at++];
            std::string part;
            while (at < text.size() && IsNameChar(text[at]))
                part += text[at++];
            // Joined with blanks as in a class attribute: "td.num.red" gives "num red".
            if (kind == '.')
                element.classes += (element.classes.empty() ? "" : " ") + part;
            else if (kind == '#')
                element.id = part;
            else
                tree.target = &element;
        }
        if (at < text.size() && text[at] == '{')
        {
            ++at;
            ParseItems(text, at, element, tree);
        }
    }
}

}  // namespace

StyleTree ParseStyleTree(const std::string& notation)
{
    StyleTree tree;
    TreeElement holder;
    std::size_t at = 0;
    ParseItems(notation, at, holder, tree);
    if (holder.children.size() != 1 || tree.target == nullptr)
        throw std::invalid_argument("a test tree needs one root and one target: " + notation);
    tree.root = std::move(holder.children.front());
    // The holder dies on return, so the root must not keep pointing at it.
    tree.root->parent = nullptr;
    return tree;
}
