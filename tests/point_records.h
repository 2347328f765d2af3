/* point_records.h -- the converter's point record and tolerance order as
 * the container tests use them, and a printable shape of a record table
 * ("number:height(left,right)" in preorder, "-" for an absent child). */
#ifndef CADSCRIBE_TESTS_POINT_RECORDS_H
#define CADSCRIBE_TESTS_POINT_RECORDS_H

#include <cmath>
#include <cstdint>
#include <string>

#include "avl.h"

struct Pt {
    int32_t num;
    float x, y, z;
};

/* The tolerance near_point uses; tests that change it put it back. */
inline double g_tol = 0.001;

/* The converter's point order: 0 within g_tol on every axis, else by x,
 * then y, then z. */
inline int near_point(const void *a, const void *b) {
    const Pt *p = static_cast<const Pt *>(a), *q = static_cast<const Pt *>(b);
    if (std::fabs(static_cast<double>(p->x) - q->x) < g_tol &&
        std::fabs(static_cast<double>(p->y) - q->y) < g_tol &&
        std::fabs(static_cast<double>(p->z) - q->z) < g_tol)
        return 0;
    if (p->x != q->x) return p->x > q->x ? 1 : -1;
    if (p->y != q->y) return p->y > q->y ? 1 : -1;
    if (p->z != q->z) return p->z > q->z ? 1 : -1;
    return 0;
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
