// Two cursors on one document compared move by move, for the tests and the definition fuzzer:
// depth first over the elements with every move made on both, then above the root element to the
// document and back. The walk follows the first cursor, so it ends whatever the second answers.
// `same(ok, what)` hears every comparison and returns whether to go on; `attributes(first)` names
// the attributes to compare on a node.
#pragma once

#include <cstddef>
#include <string>

#include "CLCDOMParser.h"

template <typename Attributes, typename Same>
void CompareCursorWalks(CLCDOMParser& first, CLCDOMParser& second, Attributes attributes,
                        Same same) {
    const auto sameNode = [&] {
        const std::string name = first.GetNodeName();
        if (!same(name == second.GetNodeName(), "the name of " + name) ||
            !same(first.HasChild() == second.HasChild(), "whether " + name + " has a child")) {
            return false;
        }
        for (const std::string& attribute : attributes(first)) {
            if (!same(first.GetAttribute(attribute) == second.GetAttribute(attribute),
                      "attribute " + attribute + " of " + name)) {
                return false;
            }
        }
        return true;
    };
    // Both cursors make the move; `expected`, when not 2, is what both must answer.
    const auto sameMove = [&](int (CLCDOMParser::*move)(), const char* what, int expected = 2) {
        const int answer = (first.*move)();
        return same(answer == (second.*move)() && (expected == 2 || answer == expected), what);
    };
    std::size_t depth = 0;
    for (bool more = true; more;) {
        if (!sameNode()) {
            return;
        }
        const int child = first.MoveFirstChild();
        if (!same(child == second.MoveFirstChild(), "the move to the first child")) {
            return;
        }
        if (child == 0) {
            ++depth;
            continue;
        }
        for (;;) {
            const int sibling = first.MoveNextSibling();
            if (!same(sibling == second.MoveNextSibling(), "the move to the next sibling")) {
                return;
            }
            if (sibling == 0) {
                break;
            }
            if (depth == 0) {
                more = false;
                break;
            }
            if (!sameMove(&CLCDOMParser::MoveParent, "the move back to the parent", 0)) {
                return;
            }
            --depth;
            if (!sameNode()) {
                return;
            }
        }
    }
    static_cast<void>(
        sameMove(&CLCDOMParser::MoveParent, "the move above the root", 0) && sameNode() &&
        sameMove(&CLCDOMParser::MoveParent, "the move above the document", -1) &&
        sameMove(&CLCDOMParser::MoveFirstChild, "the move back to the root", 0) && sameNode());
}
