import { toast as sonner } from "sonner";
import { errorText } from "../api";

export const toast = {
  success: (text: string) => sonner.success(text),
  /** With an `id`, a repeated error replaces its toast instead of stacking another. */
  error: (text: string, id?: string) => sonner.error(text, id ? { id } : undefined),
  info: (text: string) => sonner.info(text),
  warn: (text: string) => sonner.warning(text),
  promise: sonner.promise,
  /** The error toast of a failed call, with the action's fallback sentence. */
  fail: (error: unknown, fallback?: string) => sonner.error(errorText(error, fallback)),
};
