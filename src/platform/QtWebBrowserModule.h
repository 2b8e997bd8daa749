// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// What the browser module exports: one function that makes a QtWebBrowser showing its
// preview in host (or none) and keeping to the limits given, for LoadedBrowser to call.

class QWidget;

namespace orlisk {

class Browser;
struct BrowserLimits;

using CreateWebBrowserFunction = Browser* (*)(QWidget* host, const BrowserLimits& limits);
inline constexpr const char* CreateWebBrowserSymbol = "orlisk_create_web_browser";

}  // namespace orlisk
