/* point_records.h -- the translator's point record and point order as the
 * tests use them (the product's own fcmpPoint, with the tolerance as its
 * context), and a printable shape of a record table
 * ("number:height(left,right)" in preorder, "-" for an absent child). */
#ifndef CADSCRIBE_TESTS_POINT_RECORDS_H
#define CADSCRIBE_TESTS_POINT_RECORDS_H

#include <string>

#include "Tree.h"
#include "avl.h"
#include "point_curve_sets.h"

using Pt = Point;

/* The tolerance of most tests. */
inline const float kTol = 0.001f;

/* An empty point set ordered as the translator orders its points, merged
 * within *tolerance (which must outlive the set). */
inline Tree_T *point_set(const float *tolerance = &kTol) {
    return Tree_CreateInContext(sizeof(Pt), fcmpPoint, tolerance);
}

/* The same order as a callable, for the inline forms of Tree.h. */
inline auto point_order(const float *tolerance = &kTol) {
    return [tolerance](const void *a, const void *b) { return fcmpPoint(a, b, tolerance); };
}

/* The shape of the table below node, by the records' numbers. */
inline std::string record_shape(const avl_node_struct *node) {
    if (node == nullptr) return "-";
    const Pt *p = static_cast<const Pt *>(node->key);
    std::string s = std::to_string(p->num) + ":" + std::to_string(node->height);
    if (node->left != nullptr || node->right != nullptr)
        s += "(" + record_shape(node->left) + "," + record_shape(node->right) + ")";
    return s;
}

#endif
