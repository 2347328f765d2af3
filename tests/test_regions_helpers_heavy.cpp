/* test_regions_helpers_heavy.cpp -- the sheets of test_regions_helpers.cpp
 * made large enough that every step of the regions stage splits its work
 * (the surfaces' statements and the faces' surfaces too, which take
 * stretches of 8,192 and 16,384), and, at 45,000 parts (1.2 million
 * curves), that 1, 3 and 7 helpers cut it into different stretches: the
 * runs with helpers give the run on the calling thread alone, status,
 * summary and script. Label "heavy": the plain build's run only. */
#include <gtest/gtest.h>

#include "in_process.h"
#include "regions_sheet.h"

namespace {

TEST(RegionsHelpersHeavy, SheetSplitIntoStretchesGivesTheSameSurfaces) {
    std::string drawing = sheet_of_parts(12000, 11);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "--all" : "classic");
        translated_run alone =
            expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, true), {1, 3, 7});
        ASSERT_EQ(alone.status, TRANSLATE_OK);
        EXPECT_GT(alone.summary.surfaces, int64_t(2 * 8192)); /* the statements in stretches */
        expect_same_surfaces(drawing, surfaces_parameters(whole, 2, 1e-6, false), {7});
    }
}

TEST(RegionsHelpersHeavy, StretchesOfEveryHelperCountGiveTheSameSurfaces) {
    std::string drawing = sheet_of_parts(45000, 12);
    translated_run alone =
        expect_same_surfaces(drawing, surfaces_parameters(true, 1, 0.001, true), {1, 3, 7});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.curves, 64 * (1 << 14)); /* 7 helpers: 64 stretches of 16,384 */
}

} // namespace
