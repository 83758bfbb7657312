// The pages the window shows instead of the web interface: one when the
// store cannot be opened (no bridge), one when no interface bundle is found.
// Fixed texts; any thread.
#pragma once

namespace corvelane::errorPages {

inline constexpr const char* kDatabaseUnavailable =
    "<h1>Corvelane 数据库无法打开</h1><p>请检查应用权限后重试。</p>";
inline constexpr const char* kInterfaceMissing =
    "<h1>Corvelane React UI 未找到</h1><p>请先运行 npm run build --workspace @corvelane/desktop。</p>";

}  // namespace corvelane::errorPages
