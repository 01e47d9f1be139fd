#pragma once
// Reading the column texts a row callback receives: a column at or past the row's count reads as NULL.
#include <cstdlib>
#include <string>

namespace JuceVelmoraLib::RowValues
{
inline const char* Column(int columnCount, char** values, int column)
{
    return column >= 0 && column < columnCount ? values[column] : nullptr;
}

// NULL reads as the empty text.
inline std::string Text(int columnCount, char** values, int column)
{
    const char* value = Column(columnCount, values, column);
    return value ? value : "";
}

// Read like atoi; NULL reads as 0.
inline int Number(int columnCount, char** values, int column)
{
    const char* value = Column(columnCount, values, column);
    return value ? std::atoi(value) : 0;
}

// True for the text "1" only.
inline bool IsOne(int columnCount, char** values, int column)
{
    const char* value = Column(columnCount, values, column);
    return value && value[0] == '1' && value[1] == '\0';
}
} // namespace JuceVelmoraLib::RowValues
