import { roleAllows } from "../lib/access";
import { useSession } from "../state/session";

/** Whether the current user's role may send `command` (the gate's own rule). */
export function useCan(): (command: string) => boolean {
  const role = useSession((s) => s.role);
  return (command: string) => roleAllows(role, command);
}
