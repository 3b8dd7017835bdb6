/*
 * Checks that the parameter table holds exactly twenty-one rows.
 */
#include "Parameters.h"

#include <gtest/gtest.h>

TEST (Parameters, TableHasTwentyOneRows)
{
    EXPECT_EQ (numParameters, 21);
}
