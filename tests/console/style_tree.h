// Element trees for the cascade's tests, written in a short notation.
#pragma once

#include "style/selectors.h"

#include <memory>
#include <string>
#include <vector>

// One element of a test tree.
class TreeElement : public StyleElement
{
public:
    std::string name, id, classes, style;
    TreeElement* parent = nullptr;
    std::vector<std::unique_ptr<TreeElement>> children;
    std::size_t index = 0;
    // How often the cascade went from an element to its parent, in every tree.
    inline static std::size_t parentReads = 0;

    std::string_view Name() const override { return name; }
    std::string_view Id() const override { return id; }
    std::string_view ClassAttribute() const override { return classes; }
    std::string_view StyleAttribute() const override { return style; }
    const StyleElement* Parent() const override
    {
        ++parentReads;
        return parent;
    }
    std::size_t SiblingIndex() const override { return index; }
    std::size_t SiblingCount() const override { return parent != nullptr ? parent->children.size() : 1; }

    TreeElement& Add(std::string childName, std::string childClasses = {});
};

// A tree from "name.class.class#id@{ children }" items separated by blanks, the one marked @
// being the target; for example "table.data{tr{td td.num@}}".
struct StyleTree
{
    std::unique_ptr<TreeElement> root;
    TreeElement* target = nullptr;
};
StyleTree ParseStyleTree(const std::string& notation);
