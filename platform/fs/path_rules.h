#pragma once
// The path rules the rest of the system relies on: standardising, resolving symbolic links, and taking
// paths apart. Pure text operations except where a function says it asks the file system.

#include <string>
#include <string_view>

namespace novra::fs {

// "~" and "~/rest" become the process's home folder ($HOME) and "home/rest"; other paths are unchanged.
std::string expandTilde(std::string_view path);

// Standardises a path: expands an initial tilde, removes empty and "." components and any trailing "/",
// resolves ".." against the preceding component of an absolute path (".." at the root stays at the root),
// and drops a leading "/private" when the shorter path exists (following links, as "exists" does).
// Relative paths keep every ".." as written ("a/../b" stays), and one made only of "." becomes ".".
// "" stays "", "/" stays "/". Asks the file system only for the "/private" rule.
std::string standardizePath(std::string_view path);

// Resolves every symbolic link in an absolute path, component by component, never failing: a missing tail
// is kept as written, and a loop of links stops after 40 steps leaving the rest unresolved. ".." steps back
// from where the walk really is (after a link, to the parent of its target), as the kernel walks the path.
// The result is standardised. A relative path is returned standardised.
std::string resolveSymlinks(std::string_view path);

// The last component: "/a/b/" → "b", "/" → "/", "" → "".
std::string lastPathComponent(std::string_view path);

// The extension of the last component, without the dot: "a.tar.gz" → "gz". A leading dot is not an
// extension (".bashrc" → ""), nor is a trailing one ("a." → "").
std::string pathExtension(std::string_view path);

// The path without its last component: "/a/b" → "/a", "/a" → "/", "a" → "", "/" → "/".
std::string deletingLastPathComponent(std::string_view path);

// Joins with exactly one "/" between the parts.
std::string appendingPathComponent(std::string_view base, std::string_view component);

// True when `path` equals `ancestor` or lies below it ("/a/b" is below "/a"; "/ab" is not), as text: the
// one test of "at or below a folder" everywhere. Trailing slashes are ignored; "/" holds every absolute
// path; an empty path or ancestor holds nothing.
bool isSameOrDescendant(std::string_view path, std::string_view ancestor);

// True when `path` lies below `ancestor` and is not `ancestor` itself (same rules as isSameOrDescendant).
bool isDescendant(std::string_view path, std::string_view ancestor);

// Folders whose lower-cased extension names a bundle or library package (app, bundle, photoslibrary, ...).
bool isPackageExtension(std::string_view lowerCasedExtension);

// True when the last component's extension, lower-cased, is a package extension ("Photos.PhotosLibrary").
bool hasPackageExtension(std::string_view path);

}  // namespace novra::fs
