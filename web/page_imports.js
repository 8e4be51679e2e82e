// The functions that page_main.cpp imports from "page", named here for emcc's
// check that every function the module calls is defined somewhere: the page's
// script gives them (script/module.mjs). The module is built alone, without
// emcc's JavaScript, so nothing of this file reaches the page.
mergeInto(LibraryManager.library, {read: function() {}, write: function() {}, showSteps: function() {}});
