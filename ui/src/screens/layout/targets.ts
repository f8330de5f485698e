/** Where a notification leads. */
export function targetOf(data: string | null | undefined): string {
  if (data) {
    try {
      const parsed = JSON.parse(data);
      if (parsed && typeof parsed.entityType === "string" && typeof parsed.entityId === "string") {
        if (parsed.entityType === "invoice") return `/invoices/${parsed.entityId}`;
        if (parsed.entityType === "received") return `/received/${parsed.entityId}`;
      }
    } catch {
      // Not JSON: maybe a message reference.
    }
    if (data.startsWith("spv_msg_")) return "/received";
  }
  return "/notifications";
}
