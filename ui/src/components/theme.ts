import { useEffect, useState } from "react";
import type { Theme } from "../state/appState";

function systemDark(): boolean {
  return typeof window !== "undefined" && !!window.matchMedia?.("(prefers-color-scheme: dark)").matches;
}

/** Applies the theme to the html element and follows the system while it is "system". */
export function useResolvedTheme(theme: Theme): "light" | "dark" {
  const [sys, setSys] = useState(systemDark());
  useEffect(() => {
    if (theme !== "system") return;
    const mq = window.matchMedia?.("(prefers-color-scheme: dark)");
    if (!mq) return;
    const on = () => setSys(mq.matches);
    mq.addEventListener("change", on);
    return () => mq.removeEventListener("change", on);
  }, [theme]);
  const resolved = theme === "dark" || (theme === "system" && sys) ? "dark" : "light";
  useEffect(() => {
    document.documentElement.classList.toggle("dark", resolved === "dark");
  }, [resolved]);
  return resolved;
}
