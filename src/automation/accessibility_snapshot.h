#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "automation/accessibility.h"

namespace perchlight {

// One element of a browser's tree as one snapshot read it. `id` is the
// element's pre-order position in that snapshot and means nothing after the
// next one.
struct AccessibilityNode {
    int id = 0;
    std::string role;
    std::string identifier;
    std::vector<std::string> labels;
    bool enabled = true;
    bool selected = false;
    std::vector<AccessibilityNode> children;

    // Whether any label equals the text once both are folded.
    bool hasLabel(std::string_view text) const;
    friend bool operator==(const AccessibilityNode&, const AccessibilityNode&) = default;
};

using ChromeMediaNode = AccessibilityNode;
using SafariMediaNode = AccessibilityNode;

// Web content, the menu bar and editable fields never enter a snapshot.
bool isSkippedRole(std::string_view role);

// The node and everything below it in pre-order.
std::vector<const AccessibilityNode*> flatten(const AccessibilityNode& node);
std::vector<const AccessibilityNode*> flatten(const std::vector<AccessibilityNode>& nodes);

// Reads an application's tree into nodes within fixed bounds, keeping the
// live element of every node of the latest snapshot.
class AccessibilityTreeReader {
public:
    struct Rules {
        bool keepEmptyLabels = false;  // Chrome drops empty titles; Safari keeps them
        bool readIdentifierAndSelection = false;
        // Checked before every element: cancellation and deadline.
        std::function<void()> check;
        // Thrown when the tree is deeper or larger than allowed.
        std::function<void()> tooLarge;
        // Sees every node once its children are read (Safari's tab titles and menus).
        std::function<void(AccessibilityNode&, const AccessibilityElementRef&)> finish;
    };

    static constexpr int maximumDepth = 18;
    static constexpr std::size_t maximumElements = 600;
    static constexpr std::size_t maximumTextLength = 2048;

    explicit AccessibilityTreeReader(Rules rules) : rules_(std::move(rules)) {}

    // Replaces the element table; the root list holds one node or none.
    std::vector<AccessibilityNode> read(const AccessibilityElementRef& application);
    // The live element of a node of the latest snapshot.
    AccessibilityElementRef element(int id) const;

private:
    std::optional<AccessibilityNode> readElement(const AccessibilityElementRef& element, int depth);

    Rules rules_;
    std::vector<AccessibilityElementRef> elements_;
    std::vector<AccessibilityElementRef> visited_;
};

// An attribute's text cut to the snapshot's length bound (in characters).
std::optional<std::string> boundedText(const AccessibilityElement& element, std::string_view attribute);

}  // namespace perchlight
