// The exceptions of the Lua layer: interpreter failures and wrong types met while reading Lua data.
#pragma once

#include <stdexcept>
#include <string>

namespace ScriptBridge {

class LuaError : public std::runtime_error {
public:
    explicit LuaError(const std::string& text) : std::runtime_error(text) {}
};

// Interpreter return code 2: an error while running.
class LuaRunTimeError : public LuaError {
public:
    explicit LuaRunTimeError(const std::string& text) : LuaError(text) {}
};

// Code 3: an error while compiling a chunk.
class LuaSyntaxError : public LuaError {
public:
    explicit LuaSyntaxError(const std::string& text) : LuaError(text) {}
};

// Code 4: memory allocation failed.
class LuaMemoryError : public LuaError {
public:
    explicit LuaMemoryError(const std::string& text) : LuaError(text) {}
};

// Code 5: an error while running the error handler.
class LuaErrorError : public LuaError {
public:
    explicit LuaErrorError(const std::string& text) : LuaError(text) {}
};

// Code 6: a file error.
class LuaFileError : public LuaError {
public:
    explicit LuaFileError(const std::string& text) : LuaError(text) {}
};

// A typed access to a value of another type; both names are type names as typeName gives them
// (or an exported class name when a method meets an object of another class).
class TypeMismatchError : public LuaError {
public:
    TypeMismatchError(const std::string& expected, const std::string& found)
        : LuaError("Type mismatch: '" + expected + "' was expected but '" + found + "' was found."),
          expected_(expected), found_(found)
    {
    }

    const std::string& expected() const { return expected_; }
    const std::string& found() const { return found_; }

private:
    std::string expected_;
    std::string found_;
};

// A value that cannot cross between the engine and Lua.
class LuaTypeError : public LuaError {
public:
    explicit LuaTypeError(const std::string& text) : LuaError(text) {}
};

} // namespace ScriptBridge
