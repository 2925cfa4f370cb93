/*
 * Turns another application's live accessibility tree into plain nodes that can be searched
 * without further calls to it. The reader walks depth first, gives each kept element an id and
 * holds on to its live reference, so a node found later can be traced back through element().
 * Skipped roles are left out with everything below them, both when reading and when flattening.
 * Each new read discards the previous ids.
 */
#include "automation/accessibility_snapshot.h"

#include <algorithm>
#include <array>

#include <QString>

#include "automation/folded_text.h"

namespace perchlight {

bool AccessibilityNode::hasLabel(std::string_view text) const {
    const std::string folded = foldedText(text);
    return std::any_of(labels.begin(), labels.end(),
                       [&](const std::string& label) { return foldedText(label) == folded; });
}

bool isSkippedRole(std::string_view role) {
    static constexpr std::array<std::string_view, 5> skipped{"AXWebArea", "AXMenuBar", "AXTextField", "AXTextArea",
                                                             "AXComboBox"};
    return std::find(skipped.begin(), skipped.end(), role) != skipped.end();
}

namespace {

void appendFlattened(const AccessibilityNode& node, std::vector<const AccessibilityNode*>& out) {
    if (isSkippedRole(node.role)) return;
    // Parents come before their children. The pointers lead into the caller's tree and are valid
    // only while it lives unchanged.
    out.push_back(&node);
    for (const AccessibilityNode& child : node.children) appendFlattened(child, out);
}

}  // namespace

std::vector<const AccessibilityNode*> flatten(const AccessibilityNode& node) {
    std::vector<const AccessibilityNode*> out;
    appendFlattened(node, out);
    return out;
}

std::vector<const AccessibilityNode*> flatten(const std::vector<AccessibilityNode>& nodes) {
    std::vector<const AccessibilityNode*> out;
    for (const AccessibilityNode& node : nodes) appendFlattened(node, out);
    return out;
}

std::optional<std::string> boundedText(const AccessibilityElement& element, std::string_view attribute) {
    auto value = element.text(attribute);
    if (!value) return std::nullopt;
    const QString string = QString::fromStdString(*value);
    if (string.size() <= static_cast<qsizetype>(AccessibilityTreeReader::maximumTextLength)) return value;
    qsizetype cut = static_cast<qsizetype>(AccessibilityTreeReader::maximumTextLength);
    // The limit counts UTF-16 units. If the last unit kept is the first half of a pair, its
    // partner lies just past the cut, so both are dropped and the text ends one unit shorter.
    if (string.at(cut - 1).isHighSurrogate()) --cut;  // never split a code point
    return string.left(cut).toStdString();
}

std::vector<AccessibilityNode> AccessibilityTreeReader::read(const AccessibilityElementRef& application) {
    // A read left early by an exception skips the clearing further down, so leftovers are removed
    // here as well.
    elements_.clear();
    visited_.clear();
    if (!application) return {};
    auto root = readElement(application, 0);
    // Needed only during the walk, whereas elements_ stays filled for later lookups by id.
    visited_.clear();
    if (!root) return {};
    return {std::move(*root)};
}

AccessibilityElementRef AccessibilityTreeReader::element(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= elements_.size()) return nullptr;
    return elements_[static_cast<std::size_t>(id)];
}

std::optional<AccessibilityNode> AccessibilityTreeReader::readElement(const AccessibilityElementRef& element,
                                                                      int depth) {
    if (rules_.check) rules_.check();
    // Bounds come before the role: a skipped element too deep still fails the snapshot.
    if (depth > maximumDepth || elements_.size() >= maximumElements) rules_.tooLarge();
    for (const AccessibilityElementRef& seen : visited_)
        if (seen->sameElement(*element)) return std::nullopt;
    // Recorded before the role is known, so a skipped element reached again is not read twice;
    // this also ends cycles in the tree.
    visited_.push_back(element);

    AccessibilityNode node;
    node.role = element->text("AXRole").value_or("");
    if (isSkippedRole(node.role)) return std::nullopt;
    // The id is the index the next line fills, so the two must stay together. A root with children
    // A and B, where A has one child, gets 0, then A 1, A's child 2 and B 3.
    node.id = static_cast<int>(elements_.size());
    elements_.push_back(element);

    if (rules_.readIdentifierAndSelection) node.identifier = boundedText(*element, "AXIdentifier").value_or("");
    for (const char* attribute : {"AXTitle", "AXDescription"}) {
        auto label = boundedText(*element, attribute);
        if (label && (rules_.keepEmptyLabels || !label->empty())) node.labels.push_back(std::move(*label));
    }
    if (node.role == "AXStaticText") {
        if (auto value = boundedText(*element, "AXValue")) node.labels.push_back(std::move(*value));
    }
    // An element that does not report its state counts as enabled.
    node.enabled = element->boolean("AXEnabled").value_or(true);
    if (rules_.readIdentifierAndSelection) node.selected = element->boolean("AXValue").value_or(false);

    for (const AccessibilityElementRef& child : element->elements("AXChildren")) {
        if (!child) continue;
        if (auto childNode = readElement(child, depth + 1)) node.children.push_back(std::move(*childNode));
    }
    // Runs once the children are in place, so a child's finish comes before its parent's.
    if (rules_.finish) rules_.finish(node, element);
    return node;
}

}  // namespace perchlight
